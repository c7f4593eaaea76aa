// A small icon of a list row, drawn from one picture per icon and size that
// all rows share: rows are made by the dozen, and an icon item costs less to
// make than an image item (no source to resolve, no picture to look up).
//
// `name` is one of the icons of marker_icons.hpp ("speaker", …) or of the
// window's icon folder ("disk", "pencil", "tag", …). The icon fills the item
// at the item's size; an unknown name draws nothing.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QString>

namespace tovu::rec::components {

// The picture of icon `name` at `pixels`, made once and then shared; a null
// image for an unknown name or an empty size. Safe from any thread.
QImage row_icon_picture(const QString& name, QSize pixels);

class RowIcon : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY nameChanged FINAL)

public:
    explicit RowIcon(QQuickItem* parent = nullptr);

    const QString& name() const { return name_; }
    void set_name(const QString& name);

signals:
    void nameChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    QString name_;
    // The picture the node shows changed (name or pixel size).
    bool picture_dirty_ = true;
};

}  // namespace tovu::rec::components
