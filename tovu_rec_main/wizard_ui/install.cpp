#include "wizard_ui/install.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "settings_form/settings_form.hpp"
#include "startup/install.hpp"
#include "tovu/core/desktop.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/settings/rec_main.hpp"
#include "wizard_ui/setup_wizard_window.hpp"

#include <QFile>

namespace tovu::rec::wizard_ui {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main";
constexpr std::string_view kProgram = "tovu_rec_main";

// The program's 64-pixel icon, compiled into the program (app/assets).
std::vector<std::byte> program_icon() {
    QFile file(QStringLiteral(":/tovu_rec_main/assets/tovu_rec_main.png"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    std::vector<std::byte> out(static_cast<std::size_t>(data.size()));
    std::memcpy(out.data(), data.constData(), out.size());
    return out;
}

}  // namespace

VoidResult install_desktop_entry_and_run_first_start(const FirstStart& in) {
    const std::vector<std::byte> icon = program_icon();
    (void)install_desktop_entry(kProgram, icon, "Audio-Bearbeitung und Export");
    if (settings::load_main_config().value_or(settings::default_main_config()).setup_done) return {};
    // A main_config.json that could not be read was set aside: the program
    // was set up before, so this is no first start (the window says what
    // was set aside).
    const auto aside = startup::settings_set_aside(in.settings_set_aside_before);
    if (std::ranges::any_of(aside, [](const auto& f) { return f.file == work_dir() / "main_config.json"; })) {
        log::warn(kTarget, "main_config.json war nicht lesbar – kein Erststart, Setup-Assistent entfällt");
        if (auto marked = settings::update_main_config([](settings::MainConfig& c) { c.setup_done = true; }); !marked)
            log::error(kTarget, "MainConfig konnte nicht gespeichert werden: {}", marked.error().to_string());
        return {};
    }
    log::info(kTarget, "Erststart erkannt – starte Setup-Assistent");
    WizardSetup setup;
    setup.chooser = in.chooser;
    // No session model runs yet: the wizard writes main_config.json itself.
    setup.main_config = settings_form::file_main_config_writer();
    setup.workers = in.workers;
    setup.shown = in.shown;
    switch (run_setup_wizard(setup)) {
        case WizardEnd::Finished:
            log::info(kTarget, "Setup abgeschlossen – starte Main");
            break;
        case WizardEnd::Closed:
            log::warn(kTarget, "Setup-Assistent wurde abgebrochen");
            break;
        case WizardEnd::NoWindow:
            return std::unexpected(BaseError::config("SetupWizard konnte nicht erstellt werden"));
    }
    return {};
}

}  // namespace tovu::rec::wizard_ui
