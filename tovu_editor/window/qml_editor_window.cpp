#include "window/qml_editor_window.hpp"

#include <QThread>

#include <string>
#include <unordered_map>

namespace tovu::editor {

QString to_qt(const std::string& s) {
    return QString::fromStdString(s);
}

QStringList to_qt(const StringList& list) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const auto& s : list) out.append(QString::fromStdString(s));
    return out;
}

QList<double> to_qt(const FloatList& list) {
    QList<double> out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (float f : list) out.append(static_cast<double>(f));
    return out;
}

EditorSettingsGadget to_qt(const EditorSettingsValues& v) {
    return EditorSettingsGadget(v);
}

std::string from_qt(const QString& s) {
    return s.toStdString();
}

StringList from_qt(const QStringList& list) {
    StringList out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const auto& s : list) out.push_back(s.toStdString());
    return out;
}

FloatList from_qt(const QList<double>& list) {
    FloatList out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (double d : list) out.push_back(static_cast<float>(d));
    return out;
}

EditorSettingsValues from_qt(const EditorSettingsGadget& v) {
    return v;
}

QmlEditorWindow::QmlEditorWindow(QObject* parent) : QObject(parent) {}

QmlEditorWindow::~QmlEditorWindow() = default;

bool QmlEditorWindow::may_raise() const {
    return !detached_ && QThread::currentThread() == thread();
}

void QmlEditorWindow::property_changed(std::string_view name) {
    using Handler = void (QmlEditorWindow::*)();
#define TOVU_QT_HANDLER_ENTRY(n, Tag, initial) {#n, &QmlEditorWindow::on_change_##n},
    static const std::unordered_map<std::string_view, Handler> handlers{
        TOVU_EDITOR_WINDOW_PROPERTIES(TOVU_QT_HANDLER_ENTRY) TOVU_EDITOR_DIALOG_PROPERTIES(TOVU_QT_HANDLER_ENTRY)};
#undef TOVU_QT_HANDLER_ENTRY
    if (const auto it = handlers.find(name); it != handlers.end()) (this->*(it->second))();
}

QString key_text_for(int key, const QString& text) {
    const auto latin = [](std::string_view s) {
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    };
    switch (key) {
        case Qt::Key_Left:
            return latin(key_text::left);
        case Qt::Key_Right:
            return latin(key_text::right);
        case Qt::Key_Up:
            return latin(key_text::up);
        case Qt::Key_Down:
            return latin(key_text::down);
        case Qt::Key_PageUp:
            return latin(key_text::page_up);
        case Qt::Key_PageDown:
            return latin(key_text::page_down);
        case Qt::Key_Home:
            return latin(key_text::home);
        case Qt::Key_End:
            return latin(key_text::end);
        case Qt::Key_Delete:
            return latin(key_text::del);
        default:
            // Some platforms give a letter held with Ctrl no text at all.
            if (text.isEmpty() && key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(u'a' + (key - Qt::Key_A)));
            return text;
    }
}

bool QmlEditorWindow::forward_key(int key, const QString& text, int modifiers) {
    if (key == Qt::Key_Space || overlay_shown()) return false;
    const QString encoded = key_text_for(key, text);
    if (encoded.isEmpty()) return false;
    return key_pressed(encoded, (modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::ShiftModifier) != 0);
}

}  // namespace tovu::editor
