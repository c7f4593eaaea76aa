// The editor's Qt Quick window: loads the markup of module Tovu.Editor over
// one QmlEditorWindow (the port the program drives), routes keys and asks
// the program before the window closes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>

#include "tovu/core/error.hpp"
#include "tovu/settings/editor.hpp"
#include "window/qml_editor_window.hpp"

class QQmlEngine;

namespace tovu::editor {

class EditorWindowHost {
public:
    // Needs the QGuiApplication. The window is created hidden.
    static Result<std::unique_ptr<EditorWindowHost>> create();
    ~EditorWindowHost();
    EditorWindowHost(const EditorWindowHost&) = delete;
    EditorWindowHost& operator=(const EditorWindowHost&) = delete;

    QmlEditorWindow& port() { return *port_; }
    QQmlEngine& engine() { return *engine_; }
    QQuickWindow* window() const { return window_.data(); }

    // Asked when the operator closes the window: true lets it close.
    // Without a handler the window closes.
    void on_close_request(std::function<bool()> handler) { close_request_ = std::move(handler); }

private:
    class KeyRouter;
    EditorWindowHost() = default;

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QmlEditorWindow> port_;
    QPointer<QQuickWindow> window_;
    std::unique_ptr<KeyRouter> key_router_;
    std::function<bool()> close_request_;
};

// Places `window` as `state` says: maximised, or the stored size (when both
// sides are non-zero) and then the stored position. Nothing without a state.
// Positions are applied on X11 and offscreen; Wayland leaves placing to the
// compositor.
void restore_window_state(QQuickWindow& window, const std::optional<settings::EditorWindowState>& state);

// The state to store for `window`, given the stored one: a maximised window
// keeps the last place and size and is marked maximised; otherwise its
// position and logical size. None (store nothing) when a side is below 50
// logical pixels.
std::optional<settings::EditorWindowState> window_state_of(const QQuickWindow& window,
                                                           const std::optional<settings::EditorWindowState>& stored);

// Registers the module Tovu.Editor (once) and makes it importable.
void install_editor_qml_module(QQmlEngine& engine);

}  // namespace tovu::editor
