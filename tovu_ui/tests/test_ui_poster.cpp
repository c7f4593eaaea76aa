// Posting to the UI thread: closures from other threads run on the UI
// thread, and are dropped when their receiver is gone or there is no
// application.
#include "tovu/ui/ui_poster.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <thread>

namespace tovu::ui {
namespace {

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

void run_posted() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(UiPoster, WithoutAnApplicationNothingIsPosted) {
    EXPECT_FALSE(post_to_ui([] {}));
    EXPECT_FALSE(on_ui_thread());
}

TEST(UiPoster, ClosuresFromAnotherThreadRunOnTheUiThreadInOrderWhileTheirReceiverLives) {
    QCoreApplication app(argc, argv);
    auto receiver = std::make_unique<QObject>();
    UiPoster poster(receiver.get());
    UiWeak<QObject> weak(receiver.get());
    std::vector<int> order;
    bool all_on_ui = true;
    std::thread worker([&] {
        EXPECT_FALSE(on_ui_thread());
        EXPECT_EQ(weak.get(), nullptr) << "a weak handle yields nothing off the UI thread";
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(poster.post([&, i] {
                all_on_ui = all_on_ui && on_ui_thread();
                order.push_back(i);
            }));
        post_to_ui(weak, [&](QObject&) { order.push_back(3); });
    });
    worker.join();
    run_posted();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(all_on_ui);

    // Posted, then the receiver goes before the loop runs: dropped, and the
    // closure's values are released.
    auto held = std::make_shared<int>(1);
    std::thread late([&] {
        poster.post([&, held] { order.push_back(4); });
        post_to_ui(weak, [&, held](QObject&) { order.push_back(5); });
    });
    late.join();
    receiver.reset();
    run_posted();
    EXPECT_EQ(order.size(), 4u);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_FALSE(UiPoster().post([] {})) << "a poster without receiver drops everything";
}

}  // namespace
}  // namespace tovu::ui
