// The confirmation dialog's view model: whether it shows, its texts and
// button labels, and the accept and cancel actions with their port.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

namespace tovu::rec::close {

// What the dialog's owner does with the answer.
class ConfirmPort {
public:
    virtual ~ConfirmPort() = default;
    virtual void confirm_accept() = 0;
    virtual void confirm_cancel() = 0;
};

class ConfirmModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(bool confirmVisible READ confirm_visible WRITE set_confirm_visible NOTIFY confirmVisibleChanged FINAL)
    Q_PROPERTY(QString confirmTitle READ confirm_title WRITE set_confirm_title NOTIFY confirmTitleChanged FINAL)
    Q_PROPERTY(QString confirmText READ confirm_text WRITE set_confirm_text NOTIFY confirmTextChanged FINAL)
    Q_PROPERTY(QString confirmAcceptText READ confirm_accept_text WRITE set_confirm_accept_text NOTIFY
                   confirmAcceptTextChanged FINAL)
    Q_PROPERTY(QString confirmCancelText READ confirm_cancel_text WRITE set_confirm_cancel_text NOTIFY
                   confirmCancelTextChanged FINAL)
    // The cancel button is the default: it has the focus when the question
    // opens, and Return answers with it.
    Q_PROPERTY(bool confirmCancelDefault READ confirm_cancel_default WRITE set_confirm_cancel_default NOTIFY
                   confirmCancelDefaultChanged FINAL)

public:
    explicit ConfirmModel(QObject* parent = nullptr);

    bool confirm_visible() const { return confirm_visible_; }
    void set_confirm_visible(bool value) {
        if (view_kit::assign(confirm_visible_, value)) emit confirmVisibleChanged();
    }
    const QString& confirm_title() const { return confirm_title_; }
    void set_confirm_title(QString value) {
        if (view_kit::assign(confirm_title_, std::move(value))) emit confirmTitleChanged();
    }
    const QString& confirm_text() const { return confirm_text_; }
    void set_confirm_text(QString value) {
        if (view_kit::assign(confirm_text_, std::move(value))) emit confirmTextChanged();
    }
    const QString& confirm_accept_text() const { return confirm_accept_text_; }
    void set_confirm_accept_text(QString value) {
        if (view_kit::assign(confirm_accept_text_, std::move(value))) emit confirmAcceptTextChanged();
    }
    const QString& confirm_cancel_text() const { return confirm_cancel_text_; }
    void set_confirm_cancel_text(QString value) {
        if (view_kit::assign(confirm_cancel_text_, std::move(value))) emit confirmCancelTextChanged();
    }
    bool confirm_cancel_default() const { return confirm_cancel_default_; }
    void set_confirm_cancel_default(bool value) {
        if (view_kit::assign(confirm_cancel_default_, value)) emit confirmCancelDefaultChanged();
    }
    // The features behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<ConfirmPort> port) { port_ = std::move(port); }

    Q_INVOKABLE void confirmAccept();
    Q_INVOKABLE void confirmCancel();

signals:
    void confirmVisibleChanged();
    void confirmTitleChanged();
    void confirmTextChanged();
    void confirmAcceptTextChanged();
    void confirmCancelTextChanged();
    void confirmCancelDefaultChanged();

private:
    bool confirm_visible_ = false;
    QString confirm_title_ = QString();
    QString confirm_text_ = QString();
    QString confirm_accept_text_ = QStringLiteral("OK");
    QString confirm_cancel_text_ = QStringLiteral("Abbrechen");
    bool confirm_cancel_default_ = false;
    std::shared_ptr<ConfirmPort> port_;
};

}  // namespace tovu::rec::close
