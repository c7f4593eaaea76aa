// The "Aktualisierung" page's view model: version and about text, the update
// check and install, the ffmpeg state (shown on the export page too), the
// licence dialog, the open state of the page's three sections and the
// page's actions with their port.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

namespace tovu::rec::settings_ui {

// What the settings feature does for the about page (updates, ffmpeg, licences).
class AboutPagePort {
public:
    virtual ~AboutPagePort() = default;
    // Returns without waiting: about_panel.cpp gives the work to a pool, and the outcome comes
    // back through the model's setters.
    virtual void check_for_updates() = 0;
    // Does nothing unless a check has found an update and the update side is not busy.
    virtual void install_update() = 0;
    // Shares one busy flag with update_ffmpeg, so a call to either is dropped while that flag is
    // set.
    virtual void install_ffmpeg() = 0;
    virtual void update_ffmpeg() = 0;
    virtual void show_license() = 0;
    // Hands the local file, or an online address when there is none, to the desktop. If that
    // fails, a message goes to licenseStatusText.
    virtual void open_license_file() = 0;
    // Hides the dialog through the model: closeLicense itself changes no property, the port does.
    virtual void close_license() = 0;
    virtual void open_source_page() = 0;
};

// Holds the values the markup binds to, but does not decide about them; the deciding state lies
// behind the port. Each property has parts that must match: the Q_PROPERTY line, a getter and a
// setter, a signal and a field. A new property needs them all.
class AboutModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QString aboutVersionText READ about_version_text WRITE set_about_version_text NOTIFY
                   aboutVersionTextChanged FINAL)
    Q_PROPERTY(QString aboutText READ about_text WRITE set_about_text NOTIFY aboutTextChanged FINAL)
    Q_PROPERTY(bool ffmpegBusy READ ffmpeg_busy WRITE set_ffmpeg_busy NOTIFY ffmpegBusyChanged FINAL)
    Q_PROPERTY(QString ffmpegStatusText READ ffmpeg_status_text WRITE set_ffmpeg_status_text NOTIFY
                   ffmpegStatusTextChanged FINAL)
    Q_PROPERTY(
        bool updateAvailable READ update_available WRITE set_update_available NOTIFY updateAvailableChanged FINAL)
    Q_PROPERTY(bool updateBusy READ update_busy WRITE set_update_busy NOTIFY updateBusyChanged FINAL)
    Q_PROPERTY(QString updateStatusText READ update_status_text WRITE set_update_status_text NOTIFY
                   updateStatusTextChanged FINAL)
    Q_PROPERTY(QString updateLatestVersion READ update_latest_version WRITE set_update_latest_version NOTIFY
                   updateLatestVersionChanged FINAL)
    Q_PROPERTY(bool aboutBundleCollapsed READ about_bundle_collapsed WRITE set_about_bundle_collapsed NOTIFY
                   aboutBundleCollapsedChanged FINAL)
    Q_PROPERTY(bool aboutFfmpegCollapsed READ about_ffmpeg_collapsed WRITE set_about_ffmpeg_collapsed NOTIFY
                   aboutFfmpegCollapsedChanged FINAL)
    Q_PROPERTY(bool aboutLicenseCollapsed READ about_license_collapsed WRITE set_about_license_collapsed NOTIFY
                   aboutLicenseCollapsedChanged FINAL)
    Q_PROPERTY(bool licenseVisible READ license_visible WRITE set_license_visible NOTIFY licenseVisibleChanged FINAL)
    Q_PROPERTY(
        QString licenseFileText READ license_file_text WRITE set_license_file_text NOTIFY licenseFileTextChanged FINAL)
    Q_PROPERTY(QString licenseStatusText READ license_status_text WRITE set_license_status_text NOTIFY
                   licenseStatusTextChanged FINAL)
    Q_PROPERTY(QStringList licenseNamesModel READ license_names_model WRITE set_license_names_model NOTIFY
                   licenseNamesModelChanged FINAL)
    Q_PROPERTY(QStringList licenseTextsModel READ license_texts_model WRITE set_license_texts_model NOTIFY
                   licenseTextsModelChanged FINAL)

public:
    explicit AboutModel(QObject* parent = nullptr) : QObject(parent) {}

    const QString& about_version_text() const { return about_version_text_; }
    // The pattern of the setters here: a text is taken by value and moved in, and the signal goes
    // out only when assign returns true. The field is written before the signal, so a binding that
    // reads the property in response gets the new value.
    void set_about_version_text(QString value) {
        if (view_kit::assign(about_version_text_, std::move(value))) emit aboutVersionTextChanged();
    }
    const QString& about_text() const { return about_text_; }
    void set_about_text(QString value) {
        if (view_kit::assign(about_text_, std::move(value))) emit aboutTextChanged();
    }
    bool ffmpeg_busy() const { return ffmpeg_busy_; }
    // Mirrors the flag in the panel's state. The test that drops a second click reads that state,
    // so writing this property from the markup neither starts nor blocks a run.
    void set_ffmpeg_busy(bool value) {
        if (view_kit::assign(ffmpeg_busy_, value)) emit ffmpegBusyChanged();
    }
    const QString& ffmpeg_status_text() const { return ffmpeg_status_text_; }
    void set_ffmpeg_status_text(QString value) {
        if (view_kit::assign(ffmpeg_status_text_, std::move(value))) emit ffmpegStatusTextChanged();
    }
    bool update_available() const { return update_available_; }
    // A true value here does not permit an install; install_update asks the panel's own state.
    void set_update_available(bool value) {
        if (view_kit::assign(update_available_, value)) emit updateAvailableChanged();
    }
    bool update_busy() const { return update_busy_; }
    // One flag for the check button and the install: the panel tests the same one before either
    // action.
    void set_update_busy(bool value) {
        if (view_kit::assign(update_busy_, value)) emit updateBusyChanged();
    }
    const QString& update_status_text() const { return update_status_text_; }
    void set_update_status_text(QString value) {
        if (view_kit::assign(update_status_text_, std::move(value))) emit updateStatusTextChanged();
    }
    const QString& update_latest_version() const { return update_latest_version_; }
    // The panel writes busy, available, version and status one after the other, each with its own
    // signal. A binding that uses several of them may therefore run in between and see old and new
    // values mixed.
    void set_update_latest_version(QString value) {
        if (view_kit::assign(update_latest_version_, std::move(value))) emit updateLatestVersionChanged();
    }
    bool about_bundle_collapsed() const { return about_bundle_collapsed_; }
    // The three collapsed flags are pure view state: the panel does not set them, and they last as
    // long as the model object.
    void set_about_bundle_collapsed(bool value) {
        if (view_kit::assign(about_bundle_collapsed_, value)) emit aboutBundleCollapsedChanged();
    }
    bool about_ffmpeg_collapsed() const { return about_ffmpeg_collapsed_; }
    void set_about_ffmpeg_collapsed(bool value) {
        if (view_kit::assign(about_ffmpeg_collapsed_, value)) emit aboutFfmpegCollapsedChanged();
    }
    bool about_license_collapsed() const { return about_license_collapsed_; }
    void set_about_license_collapsed(bool value) {
        if (view_kit::assign(about_license_collapsed_, value)) emit aboutLicenseCollapsedChanged();
    }
    bool license_visible() const { return license_visible_; }
    // The panel sets this to true as the last step of showing the licences, so the dialog appears
    // with its content in place.
    void set_license_visible(bool value) {
        if (view_kit::assign(license_visible_, value)) emit licenseVisibleChanged();
    }
    const QString& license_file_text() const { return license_file_text_; }
    void set_license_file_text(QString value) {
        if (view_kit::assign(license_file_text_, std::move(value))) emit licenseFileTextChanged();
    }
    const QString& license_status_text() const { return license_status_text_; }
    // Two sources write here: problems from reading the licences, one per line, and a failed
    // attempt to open the file. Closing the dialog empties it.
    void set_license_status_text(QString value) {
        if (view_kit::assign(license_status_text_, std::move(value))) emit licenseStatusTextChanged();
    }
    const QStringList& license_names_model() const { return license_names_model_; }
    // Entry i is the title of entry i in licenseTextsModel, so both lists have to be replaced
    // together and keep the same length.
    void set_license_names_model(QStringList value) {
        if (view_kit::assign(license_names_model_, std::move(value))) emit licenseNamesModelChanged();
    }
    const QStringList& license_texts_model() const { return license_texts_model_; }
    void set_license_texts_model(QStringList value) {
        if (view_kit::assign(license_texts_model_, std::move(value))) emit licenseTextsModelChanged();
    }
    // The feature behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<AboutPagePort> port) { port_ = std::move(port); }

    // The markup calls these by name through Qt's meta-object, so after a rename the C++ side
    // still compiles and the call fails when the page makes it.
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void installUpdate();
    Q_INVOKABLE void installFfmpeg();
    Q_INVOKABLE void updateFfmpeg();
    Q_INVOKABLE void showLicense();
    Q_INVOKABLE void openLicenseFile();
    Q_INVOKABLE void closeLicense();
    Q_INVOKABLE void openSourcePage();

signals:
    // The bodies are generated by moc. Each name must equal the one after NOTIFY above, or the
    // build fails.
    void aboutVersionTextChanged();
    void aboutTextChanged();
    void ffmpegBusyChanged();
    void ffmpegStatusTextChanged();
    void updateAvailableChanged();
    void updateBusyChanged();
    void updateStatusTextChanged();
    void updateLatestVersionChanged();
    void aboutBundleCollapsedChanged();
    void aboutFfmpegCollapsedChanged();
    void aboutLicenseCollapsedChanged();
    void licenseVisibleChanged();
    void licenseFileTextChanged();
    void licenseStatusTextChanged();
    void licenseNamesModelChanged();
    void licenseTextsModelChanged();

private:
    QString about_version_text_;
    QString about_text_;
    bool ffmpeg_busy_ = false;
    QString ffmpeg_status_text_;
    bool update_available_ = false;
    bool update_busy_ = false;
    QString update_status_text_;
    QString update_latest_version_;
    bool about_bundle_collapsed_ = false;
    bool about_ffmpeg_collapsed_ = false;
    // The licence section starts closed, the other two open.
    bool about_license_collapsed_ = true;
    bool license_visible_ = false;
    QString license_file_text_;
    QString license_status_text_;
    QStringList license_names_model_;
    QStringList license_texts_model_;
    // Empty until set_port is called. The model shares ownership, so the port lives at least as
    // long as it is set here.
    std::shared_ptr<AboutPagePort> port_;
};

}  // namespace tovu::rec::settings_ui
