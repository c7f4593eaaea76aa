// The window port as a QObject for the markup: every property of the window
// and of its dialogs is a Qt property under its own name with a
// <name>Changed signal, every callback an invokable method with its own name
// and arguments. All of it is expanded from the port's member tables.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <string_view>

#include "tovu/ui/picture_item.hpp"
#include "window/position_model.hpp"
#include "window_port/editor_window.hpp"

namespace tovu::editor {

// The settings record as a value the markup can read and write field by field.
class EditorSettingsGadget : public EditorSettingsValues {
    Q_GADGET
    QML_VALUE_TYPE(editorSettingsValues)
    Q_PROPERTY(float target_peak_db MEMBER target_peak_db)
    Q_PROPERTY(float target_true_peak_db MEMBER target_true_peak_db)
    Q_PROPERTY(float silence_threshold_db MEMBER silence_threshold_db)
    Q_PROPERTY(float pad_target_ms MEMBER pad_target_ms)
    Q_PROPERTY(float crossfade_ms MEMBER crossfade_ms)
    Q_PROPERTY(float autosave_secs MEMBER autosave_secs)
    Q_PROPERTY(bool snap_zero_crossing MEMBER snap_zero_crossing)
    Q_PROPERTY(bool undo_disk MEMBER undo_disk)

public:
    EditorSettingsGadget() = default;
    EditorSettingsGadget(const EditorSettingsValues& v) : EditorSettingsValues(v) {}
    bool operator==(const EditorSettingsGadget&) const = default;
};

// Conversions between the port's values and the markup's.
QString to_qt(const std::string& s);
QStringList to_qt(const StringList& list);
QList<double> to_qt(const FloatList& list);
EditorSettingsGadget to_qt(const EditorSettingsValues& v);
inline bool to_qt(bool b) {
    return b;
}
inline int to_qt(std::int32_t i) {
    return i;
}
inline float to_qt(float f) {
    return f;
}
std::string from_qt(const QString& s);
StringList from_qt(const QStringList& list);
FloatList from_qt(const QList<double>& list);
EditorSettingsValues from_qt(const EditorSettingsGadget& v);
inline bool from_qt(bool b) {
    return b;
}
inline std::int32_t from_qt(int i) {
    return i;
}
inline float from_qt(float f) {
    return f;
}

// The text key_pressed carries for a key event: the encoded name of an
// arrow, page, Home, End or Delete key, else the event's text.
QString key_text_for(int key, const QString& text);

}  // namespace tovu::editor

// Markup type of each property tag.
#define TOVU_QT_TYPE_S QString
#define TOVU_QT_TYPE_B bool
#define TOVU_QT_TYPE_I int
#define TOVU_QT_TYPE_F float
#define TOVU_QT_TYPE_SL QStringList
#define TOVU_QT_TYPE_FL QList<double>
#define TOVU_QT_TYPE_IMG QVariant
#define TOVU_QT_TYPE_SET tovu::editor::EditorSettingsGadget

// Pictures are read-only for the markup; every other property is writable
// (the window keeps some, the controls write others).
#define TOVU_QT_QPROPERTY_RW(name, Tag) \
    Q_PROPERTY(TOVU_QT_TYPE_##Tag name READ get_##name WRITE set_##name NOTIFY name##Changed)
#define TOVU_QT_QPROPERTY_S TOVU_QT_QPROPERTY_RW
#define TOVU_QT_QPROPERTY_B TOVU_QT_QPROPERTY_RW
#define TOVU_QT_QPROPERTY_I TOVU_QT_QPROPERTY_RW
#define TOVU_QT_QPROPERTY_F TOVU_QT_QPROPERTY_RW
#define TOVU_QT_QPROPERTY_SL TOVU_QT_QPROPERTY_RW
#define TOVU_QT_QPROPERTY_SET TOVU_QT_QPROPERTY_RW
// Pictures reach the markup as a variant holding a QImage.
#define TOVU_QT_QPROPERTY_IMG(name, Tag) Q_PROPERTY(QVariant name READ get_##name NOTIFY name##Changed)
// A list of positions also as a model updated in place (<name>_model).
#define TOVU_QT_QPROPERTY_FL(name, Tag) \
    TOVU_QT_QPROPERTY_RW(name, Tag)     \
    Q_PROPERTY(tovu::editor::PositionModel* name##_model READ get_##name##_model CONSTANT)
#define TOVU_QT_QPROPERTY(name, Tag, initial) TOVU_QT_QPROPERTY_##Tag(name, Tag)

// Accessors; `port` is how the member is reached (EditorWindow:: or dialogs().).
#define TOVU_QT_ACCESS_RW(port, name, Tag)             \
    TOVU_QT_TYPE_##Tag get_##name() const {            \
        return ::tovu::editor::to_qt(port name.get()); \
    }                                                  \
    void set_##name(const TOVU_QT_TYPE_##Tag& value) { \
        port name.set(::tovu::editor::from_qt(value)); \
    }
#define TOVU_QT_ACCESS_S TOVU_QT_ACCESS_RW
#define TOVU_QT_ACCESS_B TOVU_QT_ACCESS_RW
#define TOVU_QT_ACCESS_I TOVU_QT_ACCESS_RW
#define TOVU_QT_ACCESS_F TOVU_QT_ACCESS_RW
#define TOVU_QT_ACCESS_SL TOVU_QT_ACCESS_RW
#define TOVU_QT_ACCESS_SET TOVU_QT_ACCESS_RW
#define TOVU_QT_ACCESS_IMG(port, name, Tag)         \
    QVariant get_##name() const {                   \
        return QVariant::fromValue(name##_qimage_); \
    }
#define TOVU_QT_ACCESS_FL(port, name, Tag)                      \
    TOVU_QT_ACCESS_RW(port, name, Tag)                          \
    ::tovu::editor::PositionModel* get_##name##_model() const { \
        return name##_model_;                                   \
    }
#define TOVU_QT_WINDOW_ACCESS(name, Tag, initial) TOVU_QT_ACCESS_##Tag(EditorWindow::, name, Tag)
#define TOVU_QT_DIALOG_ACCESS(name, Tag, initial) TOVU_QT_ACCESS_##Tag(dialogs()., name, Tag)

// What a change does before it is signalled: pictures are converted once,
// position lists bring their models up to date.
#define TOVU_QT_REFRESH_NONE(port, name)
#define TOVU_QT_REFRESH_S(port, name)
#define TOVU_QT_REFRESH_B(port, name)
#define TOVU_QT_REFRESH_I(port, name)
#define TOVU_QT_REFRESH_F(port, name)
#define TOVU_QT_REFRESH_SL(port, name)
#define TOVU_QT_REFRESH_SET(port, name)
#define TOVU_QT_REFRESH_IMG(port, name) name##_qimage_ = ::tovu::ui::picture_image(port name.get());
#define TOVU_QT_REFRESH_FL(port, name) name##_model_->update(port name.get());
#define TOVU_QT_WINDOW_ON_CHANGE(name, Tag, initial)                      \
    void on_change_##name() {                                             \
        TOVU_QT_REFRESH_##Tag(EditorWindow::, name) emit name##Changed(); \
    }
#define TOVU_QT_DIALOG_ON_CHANGE(name, Tag, initial)                  \
    void on_change_##name() {                                         \
        TOVU_QT_REFRESH_##Tag(dialogs()., name) emit name##Changed(); \
    }

// Extra state per tag.
#define TOVU_QT_STATE_S(name)
#define TOVU_QT_STATE_B(name)
#define TOVU_QT_STATE_I(name)
#define TOVU_QT_STATE_F(name)
#define TOVU_QT_STATE_SL(name)
#define TOVU_QT_STATE_SET(name)
#define TOVU_QT_STATE_IMG(name) QImage name##_qimage_;
#define TOVU_QT_STATE_FL(name) ::tovu::editor::PositionModel* name##_model_ = new ::tovu::editor::PositionModel(this);
#define TOVU_QT_STATE(name, Tag, initial) TOVU_QT_STATE_##Tag(name)

#define TOVU_QT_NOTIFY(name, Tag, initial) void name##Changed();

// Callbacks: markup parameters, the conversion to the port's arguments, the result.
#define TOVU_QT_PARAMS_V ()
#define TOVU_QT_PARAMS_I (int a)
#define TOVU_QT_PARAMS_F (double a)
#define TOVU_QT_PARAMS_FF (double a, double b)
#define TOVU_QT_PARAMS_FFFF (double a, double b, double c, double d)
#define TOVU_QT_PARAMS_FB (double a, bool b)
#define TOVU_QT_PARAMS_S (const QString& a)
#define TOVU_QT_PARAMS_B (bool a)
#define TOVU_QT_PARAMS_BS (bool a, const QString& b)
#define TOVU_QT_PARAMS_KEY (const QString& a, bool b, bool c)
#define TOVU_QT_ARGS_V ()
#define TOVU_QT_ARGS_I (a)
#define TOVU_QT_ARGS_F (static_cast<float>(a))
#define TOVU_QT_ARGS_FF (static_cast<float>(a), static_cast<float>(b))
#define TOVU_QT_ARGS_FFFF (static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d))
#define TOVU_QT_ARGS_FB (static_cast<float>(a), b)
#define TOVU_QT_ARGS_S (a.toStdString())
#define TOVU_QT_ARGS_B (a)
#define TOVU_QT_ARGS_BS (a, b.toStdString())
#define TOVU_QT_ARGS_KEY (a.toStdString(), b, c)
#define TOVU_QT_RESULT_V void
#define TOVU_QT_RESULT_I void
#define TOVU_QT_RESULT_F void
#define TOVU_QT_RESULT_FF void
#define TOVU_QT_RESULT_FFFF void
#define TOVU_QT_RESULT_FB void
#define TOVU_QT_RESULT_S void
#define TOVU_QT_RESULT_B void
#define TOVU_QT_RESULT_BS void
#define TOVU_QT_RESULT_KEY bool
#define TOVU_QT_CALLBACK(port, name, Shape)                          \
    Q_INVOKABLE TOVU_QT_RESULT_##Shape name TOVU_QT_PARAMS_##Shape { \
        if (!may_raise()) return TOVU_QT_RESULT_##Shape();           \
        return port name.raise TOVU_QT_ARGS_##Shape;                 \
    }
#define TOVU_QT_WINDOW_CALLBACK(name, Shape) TOVU_QT_CALLBACK(EditorWindow::, name, Shape)
#define TOVU_QT_DIALOG_CALLBACK(name, Shape) TOVU_QT_CALLBACK(dialogs()., name, Shape)

namespace tovu::editor {

class QmlEditorWindow : public QObject, public EditorWindow {
    Q_OBJECT
    QML_NAMED_ELEMENT(EditorWindowObject)
    QML_UNCREATABLE("Created by the editor program")
    TOVU_EDITOR_WINDOW_PROPERTIES(TOVU_QT_QPROPERTY)
    TOVU_EDITOR_DIALOG_PROPERTIES(TOVU_QT_QPROPERTY)

public:
    explicit QmlEditorWindow(QObject* parent = nullptr);
    ~QmlEditorWindow() override;

    void property_changed(std::string_view name) override;

    // From now on no callback reaches the program (the window is going).
    void detach() { detached_ = true; }
    // True on the object's own thread while it is attached.
    bool may_raise() const;

    TOVU_EDITOR_WINDOW_PROPERTIES(TOVU_QT_WINDOW_ACCESS)
    TOVU_EDITOR_DIALOG_PROPERTIES(TOVU_QT_DIALOG_ACCESS)
    TOVU_EDITOR_WINDOW_CALLBACKS(TOVU_QT_WINDOW_CALLBACK)
    TOVU_EDITOR_DIALOG_CALLBACKS(TOVU_QT_DIALOG_CALLBACK)

    // A key no element used: raises key_pressed with the key's text (arrow,
    // page, Home, End and Delete keys encoded) and answers its result.
    // Nothing while an overlay is shown; Space was offered before the
    // focused element saw it and is not offered again.
    Q_INVOKABLE bool forward_key(int key, const QString& text, int modifiers);

signals:
    TOVU_EDITOR_WINDOW_PROPERTIES(TOVU_QT_NOTIFY)
    TOVU_EDITOR_DIALOG_PROPERTIES(TOVU_QT_NOTIFY)

private:
    TOVU_EDITOR_WINDOW_PROPERTIES(TOVU_QT_WINDOW_ON_CHANGE)
    TOVU_EDITOR_DIALOG_PROPERTIES(TOVU_QT_DIALOG_ON_CHANGE)
    TOVU_EDITOR_WINDOW_PROPERTIES(TOVU_QT_STATE)
    TOVU_EDITOR_DIALOG_PROPERTIES(TOVU_QT_STATE)
    bool detached_ = false;
};

}  // namespace tovu::editor
