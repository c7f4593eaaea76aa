// A box of a list row (a title row's file box or icon button) drawn as one
// picture: a rounded frame (radius 3, 1 px border) filled with `color`, and
// an icon and a short label centred together. Boxes in the same state share
// their picture, so a row of boxes costs a few light items instead of a
// rectangle, an image and a text each.
//
// Layout: the group is `lead` px (the icon's place and the gap after it)
// followed by the label, centred in the box; `lead_x` is where the group
// starts (for an item the row lays over the icon's place instead of an
// icon). The icon (a RowIcon name, none when empty) is drawn `icon_size`
// square at the group's start, `icon_top` px from the top; the label in
// `label_color` at 10 px, centred vertically.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QString>

namespace tovu::rec::components {

class RowBox : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor borderColor READ border_color WRITE set_border_color NOTIFY lookChanged FINAL)
    Q_PROPERTY(QString label READ label WRITE set_label NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor labelColor READ label_color WRITE set_label_color NOTIFY lookChanged FINAL)
    Q_PROPERTY(QString icon READ icon WRITE set_icon NOTIFY lookChanged FINAL)
    Q_PROPERTY(double iconSize READ icon_size WRITE set_icon_size NOTIFY lookChanged FINAL)
    Q_PROPERTY(double iconTop READ icon_top WRITE set_icon_top NOTIFY lookChanged FINAL)
    Q_PROPERTY(double lead READ lead WRITE set_lead NOTIFY lookChanged FINAL)
    Q_PROPERTY(double leadX READ lead_x NOTIFY lookChanged FINAL)

public:
    explicit RowBox(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void set_color(const QColor& v) { change(color_, v); }
    QColor border_color() const { return border_color_; }
    void set_border_color(const QColor& v) { change(border_color_, v); }
    QString label() const { return label_; }
    void set_label(const QString& v) { change(label_, v); }
    QColor label_color() const { return label_color_; }
    void set_label_color(const QColor& v) { change(label_color_, v); }
    QString icon() const { return icon_; }
    void set_icon(const QString& v) { change(icon_, v); }
    double icon_size() const { return icon_size_; }
    void set_icon_size(double v) { change(icon_size_, v); }
    double icon_top() const { return icon_top_; }
    void set_icon_top(double v) { change(icon_top_, v); }
    double lead() const { return lead_; }
    void set_lead(double v) { change(lead_, v); }
    double lead_x() const;

signals:
    void lookChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    template <class T>
    void change(T& field, const T& value) {
        if (field == value) return;
        field = value;
        look_dirty_ = true;
        update();
        emit lookChanged();
    }
    double label_width() const;
    // The box's picture at the window's pixel ratio, shared by equal boxes.
    QImage picture(double ratio) const;
    QImage draw(QSize pixels, double ratio) const;

    QColor color_ = QColor(0x33, 0x33, 0x33);
    QColor border_color_ = QColor(0x55, 0x55, 0x55);
    QString label_;
    QColor label_color_ = QColor(0xdd, 0xdd, 0xdd);
    QString icon_;
    double icon_size_ = 0.0;
    double icon_top_ = 0.0;
    double lead_ = 0.0;
    bool look_dirty_ = true;
};

}  // namespace tovu::rec::components
