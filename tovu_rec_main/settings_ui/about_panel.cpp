/*
 * Runs the page's actions and turns their results into view model values. A click reaches Page
 * through the model's port; Page asks the shared State whether the action may start, marks and
 * shows the start, and hands a job to State::run. The job works on a pool thread without touching
 * the update and ffmpeg states, and its result is posted to the UI thread, where an apply step
 * changes them and copies them into the model. As they are used on that thread alone, they need no
 * lock.
 */
#include "settings_ui/about_panel.hpp"

#include <QDesktopServices>
#include <QUrl>

#include <string>
#include <type_traits>

#include "settings_form/about_update.hpp"
#include "settings_form/settings_form.hpp"
#include "settings_ui/about_port.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/settings/update_server.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::settings_ui {

namespace sf = settings_form;

namespace {

constexpr std::string_view kVersion = TOVU_VERSION;

// Passes the length along, so a NUL inside the text does not cut it; invalid UTF-8 turns into
// replacement characters.
QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Looked up again at each call, with the defaults when nothing could be loaded.
settings::UpdateServer update_server() {
    return settings::load_update_server().value_or(settings::default_update_server());
}

}  // namespace

// Must be owned by a shared_ptr before run is called, since shared_from_this throws otherwise.
// Each task holds such a pointer, so the State outlives the panel while a job or its posted result
// is pending.
struct AboutPanel::State : std::enable_shared_from_this<AboutPanel::State> {
    AboutPort poster;
    tovu::ui::WorkerPool* workers = nullptr;  // local work
    tovu::ui::WorkerPool* network = nullptr;  // the release server
    sf::UpdateState update;
    sf::FfmpegState ffmpeg;

    void show_update(AboutPort& w) const {
        auto& about = w.about();
        about.set_update_busy(update.update_busy);
        about.set_update_available(update.update_available);
        about.set_update_latest_version(q(update.update_latest_version));
        about.set_update_status_text(q(update.update_status_text));
    }
    void show_ffmpeg(AboutPort& w) const {
        w.about().set_ffmpeg_busy(ffmpeg.ffmpeg_busy);
        w.about().set_ffmpeg_status_text(q(ffmpeg.ffmpeg_status_text));
    }
    // `job` runs on a worker of `pool`; one that takes the pool's stop token
    // ends when the pool stops (the program's exit).
    template <class Job, class Apply>
    void run(tovu::ui::WorkerPool& pool, Job job, Apply apply) {
        // The task runs after the caller has returned, so job and apply are moved in and must own
        // what they use; a captured reference to a local would dangle.
        auto task = [self = shared_from_this(), job = std::move(job), apply = std::move(apply)](std::stop_token stop) {
            auto result = [&] {
                // Chosen at compile time: check passes a job that takes the token, ffmpeg_run one
                // that takes nothing. The lambda called in place lets result have whatever type
                // the job returns.
                if constexpr (std::is_invocable_v<Job&, std::stop_token>)
                    return job(std::move(stop));
                else
                    return job();
            }();
            // apply gets its port from the poster and not from the code that started the job, so
            // it need not capture one.
            self->poster.post([self, apply, result = std::move(result)](AboutPort& w) { apply(*self, w, result); });
        };
        if (!pool.post(task)) log::warn(sf::kLogTarget, "Hintergrundauftrag nicht gestartet");
    }
    // Does not look at update_busy; that is up to the caller. The manual flag is carried along to
    // apply_check_result, which is told whether a click or the start asked.
    void check(bool manual) {
        run(
            *network, [](std::stop_token stop) { return sf::check_result(kVersion, std::move(stop)); },
            [manual](State& st, AboutPort& w, const sf::CheckResult& r) {
                sf::apply_check_result(st.update, manual, kVersion, r);
                st.show_update(w);
            });
    }
    void ffmpeg_run(AboutPort& w, sf::FfmpegAction action) {
        // Install and update share this flag, so a click on either is dropped while it is set. The
        // started state is shown before the job is queued and so comes before its result.
        if (ffmpeg.ffmpeg_busy) return;
        sf::ffmpeg_started(ffmpeg);
        show_ffmpeg(w);
        run(
            *workers, [action] { return sf::ffmpeg_result(action); },
            [action](State& st, AboutPort& win, const Result<std::filesystem::path>& r) {
                sf::apply_ffmpeg_result(st.ffmpeg, action, r);
                st.show_ffmpeg(win);
            });
    }
};

AboutPanel::AboutPanel(std::shared_ptr<State> state) : state_(std::move(state)) {}
AboutPanel::~AboutPanel() = default;

// Both pools are kept by address and must outlive the panel's use of them.
std::unique_ptr<AboutPanel> AboutPanel::install(const AboutPort& page, tovu::ui::WorkerPool& workers,
                                                tovu::ui::WorkerPool& network) {
    auto state = std::make_shared<State>();
    state->poster = page.poster();
    state->workers = &workers;
    state->network = &network;
    State* st = state.get();
    // The page holds the port (its model lives as long as the window).
    struct Page final : AboutPagePort {
        Page(State* st, const AboutPort& port) : st(st), w(std::make_shared<AboutPort>(port)) {}
        State* st;
        std::shared_ptr<AboutPort> w;
        void check_for_updates() override {
            if (st->update.update_busy) return;
            sf::manual_check_started(st->update);
            st->show_update(*w);
            st->check(true);
        }
        void install_update() override {
            // Tests the same busy flag as the check button, and also needs an update that a check
            // has found.
            if (st->update.update_busy || !st->update.update_available) return;
            sf::install_started(st->update);
            st->show_update(*w);
            st->run(
                *st->network, [](std::stop_token stop) { return sf::install_result(kVersion, std::move(stop)); },
                [](State& s, AboutPort& win, const sf::InstallResult& r) {
                    sf::apply_install_result(s.update, r);
                    s.show_update(win);
                });
        }
        void install_ffmpeg() override { st->ffmpeg_run(*w, sf::FfmpegAction::Install); }
        void update_ffmpeg() override { st->ffmpeg_run(*w, sf::FfmpegAction::Update); }
        // The licences are shown in the window (read off the UI thread); the
        // desktop is only asked when the operator wants the file itself.
        void show_license() override {
            const auto program = current_exe_path();
            const std::filesystem::path dir = program ? program->parent_path() : std::filesystem::path();
            st->run(
                *st->workers, [dir] { return sf::read_shipped_licenses(dir); },
                [](State&, AboutPort& win, const sf::ShippedLicenses& shipped) {
                    auto& about = win.about();
                    QStringList names, texts;
                    for (const auto& section : shipped.sections) {
                        names.push_back(q(section.name));
                        texts.push_back(q(section.text));
                    }
                    QStringList files;
                    for (const auto& f : shipped.files) files.push_back(q(f.string()));
                    std::string problem;
                    // One problem per line: the newline goes in front of each but the first, so a
                    // and b become a, newline, b.
                    for (const auto& p : shipped.problems) problem += (problem.empty() ? "" : "\n") + p;
                    // With neither a section nor a problem the dialog would be blank, so the
                    // online address takes their place. A reported problem is shown without it.
                    if (shipped.sections.empty() && problem.empty())
                        problem = "Neben dem Programm liegen keine Lizenzdateien – online: " +
                                  sf::license_target(std::nullopt, update_server()).url;
                    log::info(sf::kLogTarget, "Lizenzen angezeigt: {} Abschnitt(e) aus {} Datei(en)",
                              shipped.sections.size(), shipped.files.size());
                    // Texts go before names, so a binding woken by the names already finds the
                    // matching texts.
                    about.set_license_texts_model(texts);
                    about.set_license_names_model(names);
                    about.set_license_file_text(files.isEmpty() ? QString()
                                                                : QStringLiteral("Mitgeliefert: ") + files.join(", "));
                    about.set_license_status_text(q(problem));
                    // Comes last, so that the dialog opens on filled properties.
                    about.set_license_visible(true);
                });
        }
        void open_license_file() override {
            const auto target = sf::license_target(current_exe_path(), update_server());
            // A local path has to go through fromLocalFile, which adds the file scheme; the plain
            // QUrl constructor expects an address that already has one.
            const QUrl url = target.file ? QUrl::fromLocalFile(q(target.file->string())) : QUrl(q(target.url));
            if (QDesktopServices::openUrl(url)) return;
            const std::string where = target.file ? target.file->string() : target.url;
            log::warn(sf::kLogTarget, "Lizenzdatei: kein Programm zum Öffnen von {}", where);
            w->about().set_license_status_text(q("Kein Programm zum Öffnen gefunden – die Datei liegt in " + where));
        }
        void close_license() override {
            w->about().set_license_visible(false);
            // Drops a message about a failed opening, so it does not outlast the dialog. The
            // licence texts stay in the model until the next showing replaces them.
            w->about().set_license_status_text(QString());
        }
        void open_source_page() override { QDesktopServices::openUrl(QUrl(q(sf::source_page_url(update_server())))); }
    };
    page.about().set_port(std::make_shared<Page>(st, page));

    // Filled off the UI thread (the server settings and ffmpeg are looked up on disk).
    state->run(
        workers,
        [] {
            return std::pair{sf::about_text(kVersion, update_server()), sf::describe_ffmpeg_status()};
        },
        [](State& s, AboutPort& win, const std::pair<std::string, std::string>& texts) {
            win.about().set_about_text(q(texts.first));
            // A run started by a click before this result arrived has its own status text, which
            // must not be overwritten.
            if (!s.ffmpeg.ffmpeg_busy) {
                s.ffmpeg.ffmpeg_status_text = texts.second;
                s.show_ffmpeg(win);
            }
        });
    page.about().set_about_version_text(q(sf::about_version_text(kVersion)));
    // The automatic check marks and shows no started state, so the page stays as it is until the
    // result arrives.
    state->check(false);
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<AboutPanel>(new AboutPanel(std::move(state)));
}

}  // namespace tovu::rec::settings_ui
