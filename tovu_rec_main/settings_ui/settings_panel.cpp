/*
 * Fills the settings pages from the stored settings and turns the pages' callbacks into work on
 * the files strand, whose results come back to the UI thread through the poster. One shared State
 * links the steps; strand jobs hold it by shared_ptr, so queued work can finish after the panel is
 * gone. install() sets up State, registers the page ports and then calls fill(); until the fill's
 * result has been shown, save() refuses to write. Daytime edits are stored one by one, while title
 * part edits stay in the working schema until a save. The path previews are worked out from the
 * form and values held in State.
 */
#include "settings_ui/settings_panel.hpp"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "review_ui/file_chooser.hpp"
#include "session_model/session_model.hpp"
#include "settings_form/daytime_schema.hpp"
#include "settings_form/settings_form.hpp"
#include "settings_ui/settings_port.hpp"
#include "startup/audio_backend.hpp"
#include "tovu/audio/device_names.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/ui/serial_strand.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::settings_ui {

namespace fs = std::filesystem;
namespace sf = settings_form;

namespace {

// Passes the byte length along, so text with an embedded zero byte is not cut short as it would be
// through a bare char pointer.
QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string s(const QString& t) {
    return t.toStdString();
}
QStringList q_list(const std::vector<std::string>& items) {
    QStringList out;
    for (const auto& i : items) out.push_back(q(i));
    return out;
}

QList<view_kit::DaytimeSegmentRowData> daytime_rows(const std::vector<settings::DaytimeSegment>& segments) {
    QList<view_kit::DaytimeSegmentRowData> rows;
    // The row takes name, sort key, start time. All three are strings, so a swapped pair would
    // compile unnoticed.
    for (const auto& seg : segments) rows.push_back({q(seg.name), q(seg.sort), q(seg.start)});
    return rows;
}

QList<view_kit::TitlePartRowData> title_rows(const settings::TitleSchema& schema) {
    QList<view_kit::TitlePartRowData> rows;
    for (const auto& r : sf::title_part_rows(schema.parts))
        rows.push_back({q(r.heading), q(r.id3_label), q(r.list_name), r.bible, r.spellcheck});
    return rows;
}

}  // namespace

// The main window's daytime choice for the running session.
void show_daytime_choice(SettingsPort& w, const sf::DaytimeChoice& choice) {
    w.daytime_model().set_current_daytime_text(q(choice.current_daytime_text));
    w.daytime_model().set_selected_daytime_index(choice.selected_daytime_index);
}

// Must be owned by a shared_ptr before its methods run, since they call shared_from_this(). The
// strand jobs touch the two atomics directly; the schemas, the session context and `filled` are
// read and written in UI callbacks and have no lock.
struct SettingsPanel::State : std::enable_shared_from_this<SettingsPanel::State> {
    SettingsPanelSetup setup;
    // Assigned by install() before fill(). Jobs capture a copy of it, so they can post without
    // reaching into State from another thread.
    SettingsPort poster;
    // Holds a value from construction on, so `*schema` and `schema->get()` are valid before fill()
    // has delivered; emplace() then swaps in the loaded schema as a whole.
    std::optional<sf::WorkingTitleSchema> schema{std::in_place, settings::default_title_schema()};
    // What the previews need, held in memory: the session's naming context
    // and the title schema as stored.
    settings::NamingContext session;
    // Unlike `schema`, this one is not moved by part edits, so the previews keep their layout
    // while title parts are being edited.
    settings::TitleSchema stored_schema = settings::default_title_schema();
    // Daytime changes are stored in order; only the outcome of the latest
    // is shown (an older one would undo what was typed since).
    std::atomic<unsigned> daytime_generation{0};
    // A daytime change was stored since the last "Speichern" (files strand).
    std::atomic<bool> daytimes_changed{false};
    // Set once the pages show what the files hold (UI thread): a save before
    // that would store the empty pages over the settings.
    bool filled = false;

    void fill();
    void show_previews(SettingsPort& w);
    void show_title_parts(SettingsPort& w) { w.title_scheme().title_parts()->set_rows(title_rows(schema->get())); }
    void publish_output_devices();
    void save(SettingsPort& w);
    void choose(SettingsPort& w, bool folder, const char* title, std::string sf::SettingsForm::*member);
    void daytime_change(std::function<sf::DaytimeOutcome()> change);
};

// Loads what the pages need in one strand job and hands it over in one post, so the pages do not
// show a half-loaded state. The device list takes its own way and may arrive before or after.
void SettingsPanel::State::fill() {
    const auto self = shared_from_this();
    setup.files->post([self, poster = poster, model = setup.model] {
        auto records = sf::load_settings_records();
        // The model's settings replace whatever the loaded records hold for main_config. This has
        // to come before form_from_records(), so that the form and the playback fill start from
        // the same settings.
        records.main_config = model->settings();
        auto form = sf::form_from_records(records);
        auto playback = sf::playback_fill(records.main_config);
        auto session = settings::naming_context_for_session();
        auto choice = sf::current_daytime_choice();
        poster.post([self, records, form, playback, session, choice](SettingsPort& w) {
            // Working and stored schema start out equal here; they part as soon as a title part is
            // edited.
            self->schema.emplace(records.main_config.title_schema);
            self->stored_schema = records.main_config.title_schema;
            self->session = session;
            // The whole post runs as one step on the UI thread, so save() cannot see this flag set
            // while the form below is still missing.
            self->filled = true;
            w.set_settings_data(form);
            auto& p = w.playback();
            p.set_backend_names_model(q_list(playback.backend_names_model));
            p.set_playback_backend_name(q(playback.playback_backend_name));
            p.set_playback_backend_index(playback.playback_backend_index);
            // An empty stored name leaves the text already in the model alone instead of blanking
            // it.
            if (!playback.asio_device_name.empty()) p.set_asio_device_name(q(playback.asio_device_name));
            if (!playback.output_device_name.empty()) p.set_output_device_name(q(playback.output_device_name));
            w.daytimes().segments()->set_rows(daytime_rows(records.main_to_all.daytime_segments));
            // The names are replaced before the choice is shown, so the selected index is set
            // against the new list.
            w.daytime_model().set_daytime_names_model(q_list(sf::daytime_names(records.main_to_all.daytime_segments)));
            show_daytime_choice(w, choice);
            self->show_title_parts(w);
            // Comes last because it reads back the form, the session context and the stored schema
            // set above.
            self->show_previews(w);
        });
    });
    publish_output_devices();
}

// Takes the form as the window holds it now, so unsaved field values count, while the naming
// context and the title schema come from State.
void SettingsPanel::State::show_previews(SettingsPort& w) {
    const auto p = sf::path_previews(w.settings_data(), session, stored_schema);
    w.paths().set_previews(q(p.record_path_preview), q(p.export_path_preview), q(p.album_preview),
                           q(p.record_path_notice));
}

// Listed off the UI thread; the window shows the names when they come.
void SettingsPanel::State::publish_output_devices() {
    // Holds a copy of the poster and not State, so a slow listing does not keep State alive. The
    // stop token is not looked at: a listing once begun runs to its end.
    auto job = [poster = poster](std::stop_token) {
        const auto names = audio::list_output_device_labels();
        if (names.empty())
            log::info(sf::kLogTarget, "Keine Ausgabegeräte gefunden");
        else
            log::info(sf::kLogTarget, "{} Ausgabegerät(e) gefunden", names.size());
        for (const auto& n : names) log::info(sf::kLogTarget, "  - {}", n);
        poster.post([list = q_list(names)](SettingsPort& w) { w.playback().set_output_devices_model(list); });
    };
    // `job` is passed without a move, so it is still whole if the pool turns it down. In that
    // case, or with no pool at all, the listing runs on the calling thread with a token that never
    // asks for a stop.
    if (setup.workers == nullptr || !setup.workers->post(job)) job(std::stop_token{});
}

void SettingsPanel::State::save(SettingsPort& w) {
    if (!filled) {
        w.save().set_settings_status_text(
            QStringLiteral("Einstellungen werden noch geladen – nichts gespeichert, bitte gleich noch einmal"));
        return;
    }
    // The window's values are copied here on the UI thread. The strand job works on that copy, so
    // edits made after the click belong to the next save.
    sf::SaveRequest request;
    request.form = w.settings_data();
    const auto& playback = w.playback();
    request.playback_backend_name = s(playback.playback_backend_name());
    request.asio_device_name = s(playback.asio_device_name());
    request.output_device_name = s(playback.output_device_name());
    request.title_schema = schema->get();
    const auto self = shared_from_this();
    setup.files->post([self, request, poster = poster, model = setup.model]() mutable {
        // Read on the strand and not with the other values: daytime changes queued ahead of this
        // save have run by now and are counted. The exchange clears the mark, so a later save does
        // not report the same changes again.
        request.daytimes_changed = self->daytimes_changed.exchange(false);
        const auto outcome =
            sf::save_settings(request, sf::session_main_config_writer(model), sf::session_shared_file_writer(model));
        // Puts the mark back for the next attempt: a segment is added, this save fails, and the
        // next save again sees true. It sets true and never false, so a mark cannot get lost here.
        if (!outcome.ok && request.daytimes_changed) self->daytimes_changed = true;
        // The schema of this request travels along, because the working schema may have been
        // edited further while the job ran.
        poster.post([self, outcome, schema = request.title_schema](SettingsPort& w) {
            self->stored_schema = schema;
            std::string text = outcome.status_text;
            for (const std::string& note : outcome.folder_notes) text += "\n" + note;
            w.save().set_settings_status_text(q(text));
            // The session's folder is written through a pointer State does not own, long after
            // install() has returned, so its target must outlive the last posted save.
            if (outcome.new_export_dir && self->setup.session_export_dir) {
                *self->setup.session_export_dir = expand_tilde(*outcome.new_export_dir);
                log::info(sf::kLogTarget, "Export-Ordner der laufenden Sitzung: {}",
                          self->setup.session_export_dir->string());
            }
            self->show_previews(w);
        });
    });
}

// The answer replaces only its own value: edits made meanwhile stay. A
// chooser that fails says so in the status line.
void SettingsPanel::State::choose(SettingsPort& w, bool folder, const char* title,
                                  std::string sf::SettingsForm::*member) {
    // Without a chooser the pick buttons do nothing.
    if (!setup.chooser) return;
    // `member` names the form field the answer goes to, so one callback serves all the pick
    // buttons. For pick_export_dir() it is &SettingsForm::export_dir, and the other fields are
    // written back as read.
    auto picked = [poster = poster, member, title = std::string(title),
                   self = shared_from_this()](Result<fs::path> path) {
        if (!path) {
            poster.post([text = q(fmt::format("{} nicht möglich: {}", title, path.error().message()))](
                            SettingsPort& w) { w.save().set_settings_status_text(text); });
            return;
        }
        // Goes through the poster, so the window is touched on the UI thread whichever thread the
        // chooser answers on.
        poster.post([member, self, text = to_utf8_lossy(path->native())](SettingsPort& w) {
            // The form is read at answer time, not when the chooser opened, so text typed into
            // another field in between is part of this copy.
            sf::SettingsForm form = w.settings_data();
            form.*member = text;
            w.set_settings_data(form);
            self->show_previews(w);
        });
    };
    // The folder chooser is given the field's present value with the tilde expanded; the file
    // chooser gets no such starting value.
    if (folder)
        setup.chooser->choose_folder(w.window(), title, expand_tilde(w.settings_data().*member), picked);
    else
        setup.chooser->choose_file(w.window(), title, {}, {}, picked);
}

void SettingsPanel::State::daytime_change(std::function<sf::DaytimeOutcome()> change) {
    // Numbered when the change is asked for, not when it runs. Two quick edits get 1 and 2: both
    // are stored, but if edit 1 finishes after 2 was asked for, its outcome is dropped and 2
    // updates the rows. Numbers are compared for equality alone, so wrapping around does no harm.
    const unsigned generation = ++daytime_generation;
    const auto self = shared_from_this();
    setup.files->post([self, generation, change = std::move(change), poster = poster] {
        const auto outcome = change();
        // Marked before the generation test, because an outdated change has been stored all the
        // same. A saved outcome of kind None altered no row and does not count.
        if (outcome.saved && outcome.change.kind != sf::RowChange::Kind::None) self->daytimes_changed = true;
        if (generation != self->daytime_generation.load()) return;
        // The init capture is evaluated on the strand after change() has run, so the naming
        // context is read with the change already stored.
        poster.post([self, generation, outcome, session = settings::naming_context_for_session()](SettingsPort& w) {
            // Tested again because another edit may have come in between the post and this run.
            // From here on the number stays put, as it is raised on the UI thread too.
            if (generation != self->daytime_generation.load()) return;
            w.daytimes().segments()->set_rows(daytime_rows(outcome.segments));
            w.daytime_model().set_daytime_names_model(q_list(sf::daytime_names(outcome.segments)));
            w.daytime_model().set_selected_daytime_index(outcome.selected_daytime_index);
            // The text shown comes from the fresh naming context, the selected index from the
            // outcome of the change.
            w.daytime_model().set_current_daytime_text(q(session.daytime));
            self->session = session;
            self->show_previews(w);
        });
    });
}

// The closure keeps its own copy of the port, so `window` need not outlive this call; the page
// models behind it must outlive the closure's use. The other form fields are written back as read.
std::function<void(const std::string& folder)> full_export_dir_shower(const SettingsPort& window) {
    return [w = window](const std::string& folder) {
        sf::SettingsForm form = w.settings_data();
        form.external_export_full_dir = folder;
        w.set_settings_data(form);
    };
}

SettingsPanel::SettingsPanel(std::shared_ptr<State> state) : state_(std::move(state)) {}
// Gives up the panel's share of State; jobs still queued hold their own share and run to the end.
SettingsPanel::~SettingsPanel() = default;

std::unique_ptr<SettingsPanel> SettingsPanel::install(const SettingsPort& window, SettingsPanelSetup setup) {
    auto state = std::make_shared<State>();
    state->setup = std::move(setup);
    state->poster = window.poster();
    State* st = state.get();
    // The pages hold the port (its models live as long as the window).
    struct Pages final : SettingsSavePort,
                         PathSettingsPort,
                         ExportSettingsPort,
                         PlaybackSettingsPort,
                         TitleSchemePort,
                         DaytimeSegmentsPort {
        Pages(State* st, const SettingsPort& window) : st(st), w(std::make_shared<SettingsPort>(window)) {}
        // Not owning, so the panel returned by install() has to be kept while the pages can still
        // call in.
        State* st;
        std::shared_ptr<SettingsPort> w;
        // An edit of the title schema; the parts shown follow it.
        void parts(const std::function<void(sf::WorkingTitleSchema&)>& op) {
            // Changes the working schema alone; nothing is written until save() copies it into a
            // request. The rows are rebuilt as a whole afterwards, since a move or removal shifts
            // the row numbers that the pages send with their next edit.
            op(*st->schema);
            st->show_title_parts(*w);
        }

        void save_settings() override { st->save(*w); }
        void pick_target_dir() override {
            st->choose(*w, true, "Zielverzeichnis für Aufnahmen auswählen", &sf::SettingsForm::target_dir);
        }
        void pick_export_dir() override {
            st->choose(*w, true, "Export-Verzeichnis auswählen", &sf::SettingsForm::export_dir);
        }
        void pick_full_export_dir() override {
            st->choose(*w, true, "Komplettexport-Zielordner wählen", &sf::SettingsForm::external_export_full_dir);
        }
        void pick_external_editor() override {
            st->choose(*w, false, "Externes Programm (WAV-Editor) wählen", &sf::SettingsForm::external_editor);
        }
        void update_filename_preview() override { st->show_previews(*w); }
        // The backend is stored at once, through the owner of main_config.json.
        void set_playback_backend(const QString& backend_name) override {
            const std::string n = s(backend_name);
            // Goes neither through the form nor through the files strand. Both functions own a
            // copy of the name, because the model may call them after this method has returned.
            st->setup.model->change_settings(
                [n](settings::MainConfig& c) { c.audio_backend = startup::parse_audio_backend(n); },
                [n](const VoidResult& saved) {
                    if (saved)
                        log::info(sf::kLogTarget, "Wiedergabe-Backend gespeichert: {}", n);
                    else
                        log::warn(sf::kLogTarget, "Wiedergabe-Backend speichern fehlgeschlagen: {}",
                                  saved.error().to_string());
                });
        }
        void refresh_output_devices() override { st->publish_output_devices(); }
        // Logs and changes no model, so the ASIO device name filled in from the settings stays as
        // it is and goes into the next save.
        void refresh_asio_drivers() override {
            log::warn(sf::kLogTarget, "ASIO nicht verfügbar (kein --features asio)");
        }
        void open_asio_setup() override {
            log::warn(sf::kLogTarget, "ASIO-Control-Panel: Binary ohne --features asio gebaut");
        }

        void add_daytime_segment() override {
            st->daytime_change([] { return sf::add_daytime_segment(); });
        }
        void remove_daytime_segment(int segment_row) override {
            st->daytime_change([segment_row] { return sf::remove_daytime_segment(segment_row); });
        }
        void update_daytime_segment(int segment_row, const QString& sort_key, const QString& segment_name,
                                    const QString& start_time) override {
            // The row changes at once in place; the stored list follows.
            QList<view_kit::DaytimeSegmentRowData> rows = w->daytimes().segments()->rows();
            // With three rows, 0 to 2 pass, while -1 and 3 leave the display alone. The change is
            // queued either way, and its outcome then sets the rows.
            if (segment_row >= 0 && segment_row < rows.size()) {
                rows[segment_row] = {segment_name, sort_key, start_time};
                w->daytimes().segments()->set_rows(rows);
            }
            // The order here is sort key, name, start time, whereas the row above begins with the
            // name.
            st->daytime_change([segment_row, a = s(sort_key), b = s(segment_name), c = s(start_time)] {
                return sf::update_daytime_segment(segment_row, a, b, c);
            });
        }

        void add_title_part() override {
            parts([](sf::WorkingTitleSchema& t) { t.add_part(); });
        }
        void remove_title_part(int part_row) override {
            parts([part_row](sf::WorkingTitleSchema& t) { t.remove_part(part_row); });
        }
        void move_title_part_up(int part_row) override {
            parts([part_row](sf::WorkingTitleSchema& t) { t.move_part_up(part_row); });
        }
        void move_title_part_down(int part_row) override {
            parts([part_row](sf::WorkingTitleSchema& t) { t.move_part_down(part_row); });
        }
        void set_title_part_heading(int part_row, const QString& heading) override {
            parts([part_row, heading](sf::WorkingTitleSchema& t) { t.set_heading(part_row, s(heading)); });
        }
        void set_title_part_list(int part_row, const QString& list_name) override {
            parts([part_row, list_name](sf::WorkingTitleSchema& t) { t.set_list(part_row, s(list_name)); });
        }
        void set_title_part_id3_field(int part_row, const QString& id3_field) override {
            parts([part_row, id3_field](sf::WorkingTitleSchema& t) { t.set_id3_field(part_row, s(id3_field)); });
        }
        void set_title_part_bible(int part_row, bool enabled) override {
            parts([part_row, enabled](sf::WorkingTitleSchema& t) { t.set_bible(part_row, enabled); });
        }
        void set_title_part_spellcheck(int part_row, bool enabled) override {
            parts([part_row, enabled](sf::WorkingTitleSchema& t) { t.set_spellcheck(part_row, enabled); });
        }
    };
    // One object answers for six page models, each seeing it through its own base interface. The
    // main window's daytime choice gets a separate port below.
    const auto pages = std::make_shared<Pages>(st, window);
    window.save().set_port(pages);
    window.paths().set_port(pages);
    window.exports().set_port(pages);
    window.playback().set_port(pages);
    window.title_scheme().set_port(pages);
    window.daytimes().set_port(pages);

    // The operator's daytime for the running session, stored in session.json;
    // the path previews follow it.
    struct DaytimeChoice final : DaytimePort {
        explicit DaytimeChoice(State* st) : st(st) {}
        State* st;
        void set_daytime_override(const QString& daytime_name) override {
            // The name is converted before posting, since the reference is good for the length of
            // this call alone.
            st->setup.files->post([self = st->shared_from_this(), name = s(daytime_name), poster = st->poster] {
                // Has to run before the naming context is read in the capture below, so that the
                // previews use the new daytime. No generation number is needed: the strand takes
                // the choices in order, so the last one made is posted last.
                const auto choice = sf::set_daytime_override(name);
                poster.post([self, choice, session = settings::naming_context_for_session()](SettingsPort& w) {
                    show_daytime_choice(w, choice);
                    self->session = session;
                    self->show_previews(w);
                });
            });
        }
    };
    window.daytime_model().set_port(std::make_shared<DaytimeChoice>(st));

    // Needs setup and poster in place, as its jobs copy from both. The pages can call in before
    // the result arrives, which is the case `filled` covers in save().
    state->fill();
    // Plain new, because the constructor is private and make_unique could not reach it.
    return std::unique_ptr<SettingsPanel>(new SettingsPanel(std::move(state)));
}

}  // namespace tovu::rec::settings_ui
