#include "close/close_request.hpp"

#include <QEvent>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <system_error>

#include "close/confirm.hpp"
#include "live_view/capture_model.hpp"

namespace tovu::rec::close {

namespace {

// How long after a newcomer was seen its window may take the focus.
constexpr std::chrono::seconds kNewcomerWindowWait{60};

class CloseFilter : public QObject {
public:
    explicit CloseFilter(CloseContext ctx) : ctx_(std::move(ctx)) {
        watch_.setInterval(std::chrono::milliseconds(250));
        connect(&watch_, &QTimer::timeout, this, [this] { look_for_newcomer(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
        if (!decide_close(ctx_, asking_)) {
            if (*asking_ && ctx_.others_in_session) watch_.start();
            event->ignore();
            return true;
        }
        if (ctx_.quit) ctx_.quit(false);
        return false;
    }

private:
    // While the empty-session question waits: an instance that starts into
    // the session opens its window at the same place (the saved geometry)
    // and takes the focus. Once it has, the question comes to the front
    // again; the operator may turn to the newcomer afterwards.
    void look_for_newcomer() {
        if (!*asking_ || ctx_.window == nullptr) {
            watch_.stop();
            return;
        }
        if (!ctx_.others_in_session()) return;
        watch_.stop();
        QObject::disconnect(focus_lost_);
        // The window already out of sight comes at once (and the newcomer's,
        // when it takes the focus afterwards, sends it back once more).
        if (!ctx_.window->isActive()) to_front();
        focus_lost_ = connect(ctx_.window, &QWindow::activeChanged, this, [this] {
            if (ctx_.window->isActive()) return;
            QObject::disconnect(focus_lost_);
            if (*asking_) to_front();
        });
        // A newcomer whose window never comes leaves the operator's later
        // turn to another program alone.
        QTimer::singleShot(kNewcomerWindowWait, this, [this] { QObject::disconnect(focus_lost_); });
    }
    void to_front() {
        ctx_.window->raise();
        ctx_.window->requestActivate();
    }

    CloseContext ctx_;
    std::shared_ptr<bool> asking_ = std::make_shared<bool>(false);
    QTimer watch_;
    QMetaObject::Connection focus_lost_;
};

}  // namespace

bool decide_close(const CloseContext& ctx, const std::shared_ptr<bool>& empty_question_open) {
    if (ctx.window == nullptr) return true;
    if (ctx.save_state) ctx.save_state();
    const auto quit = ctx.quit;
    // What could not be saved yet is lost when the program ends: the
    // operator decides, and may keep the window open while it is retried.
    if (ctx.capture != nullptr && !ctx.capture->save_problem_text().isEmpty()) {
        ctx.confirm->open_with_cancel(
            "Nicht gespeichert",
            "Nicht alles ist gespeichert:\n" + ctx.capture->save_problem_text().toStdString() +
                "\n\nBeim Beenden geht verloren, was nicht gespeichert ist (Marker, Titel, Einstellungen). "
                "Solange das Fenster offen bleibt, wird weiter versucht zu speichern.",
            "Trotzdem beenden", "Offen lassen",
            [quit] {
                if (quit) quit(false);
            },
            [] {}, DefaultAnswer::cancel);
        return false;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(ctx.raw, ec);
    if (!ec && size > 0) return true;
    if (ec && ec != std::errc::no_such_file_or_directory) return true;
    if (ctx.capture != nullptr && ctx.capture->recording()) return true;
    if (!ctx.may_offer_deletion || !ctx.may_offer_deletion()) return true;
    ctx.confirm->open_with_cancel(
        "Nichts aufgenommen",
        "Es wurde nichts aufgenommen.\nSoll das Session-Verzeichnis mit allen Logs, Markern und Titeln gelöscht "
        "werden?\n\n" +
            ctx.session_dir.string(),
        "Löschen und beenden", "Behalten und beenden",
        [quit, empty_question_open] {
            if (empty_question_open) *empty_question_open = false;
            if (quit) quit(true);
        },
        [quit, empty_question_open] {
            if (empty_question_open) *empty_question_open = false;
            if (quit) quit(false);
        },
        DefaultAnswer::cancel);
    if (empty_question_open) *empty_question_open = true;
    return false;
}

std::unique_ptr<QObject> install_close_handler(CloseContext ctx) {
    QQuickWindow* w = ctx.window;
    auto filter = std::make_unique<CloseFilter>(std::move(ctx));
    w->installEventFilter(filter.get());
    return filter;
}

}  // namespace tovu::rec::close
