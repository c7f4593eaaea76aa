// View model of the open documents as the window shows them: the tab strip and what the current document allows.
// Each property is the port member of its name in camelCase (canSave:
// can_save), read and written through the snake_case accessors and signalled
// as <name>Changed; each invokable raises the callback it spells in camelCase.
// UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string_view>

#include "window/qt_values.hpp"
#include "window_port/document_port.hpp"

namespace tovu::editor {

// Keeps no copy of a property's value: getters read the port and setters write to it, converting
// on the way. The setters emit nothing themselves; a QML binding refreshes once notify is called
// with the property's name, and it then calls the getter, so the port must hold the new value by
// that time. A new property therefore needs its Q_PROPERTY line, accessors, signal and a branch in
// notify; without that branch notify returns false and bindings keep the old value.
class DocumentModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QStringList documentTabs READ document_tabs WRITE set_document_tabs NOTIFY documentTabsChanged)
    Q_PROPERTY(int activeDocument READ active_document WRITE set_active_document NOTIFY activeDocumentChanged)
    Q_PROPERTY(bool hasDocument READ has_document WRITE set_has_document NOTIFY hasDocumentChanged)
    Q_PROPERTY(bool hasSelection READ has_selection WRITE set_has_selection NOTIFY hasSelectionChanged)
    Q_PROPERTY(bool canPaste READ can_paste WRITE set_can_paste NOTIFY canPasteChanged)
    Q_PROPERTY(bool canSave READ can_save WRITE set_can_save NOTIFY canSaveChanged)
    Q_PROPERTY(bool canUndo READ can_undo WRITE set_can_undo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ can_redo WRITE set_can_redo NOTIFY canRedoChanged)
    Q_PROPERTY(int channelCount READ channel_count WRITE set_channel_count NOTIFY channelCountChanged)
    Q_PROPERTY(bool isPlaying READ is_playing WRITE set_is_playing NOTIFY isPlayingChanged)

public:
    // Both references are stored, not owned, so the port and the gate must outlive the model. The
    // parent only governs the model's own lifetime through QObject.
    DocumentModel(DocumentPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    // Returns a list by value, so changing it does not touch the port until it is passed to the
    // setter.
    QStringList document_tabs() const { return to_qt(port_.document_tabs.get()); }
    void set_document_tabs(const QStringList& value) { port_.document_tabs.set(from_qt(value)); }
    int active_document() const { return to_qt(port_.active_document.get()); }
    void set_active_document(const int& value) { port_.active_document.set(from_qt(value)); }
    bool has_document() const { return to_qt(port_.has_document.get()); }
    void set_has_document(const bool& value) { port_.has_document.set(from_qt(value)); }
    bool has_selection() const { return to_qt(port_.has_selection.get()); }
    void set_has_selection(const bool& value) { port_.has_selection.set(from_qt(value)); }
    bool can_paste() const { return to_qt(port_.can_paste.get()); }
    void set_can_paste(const bool& value) { port_.can_paste.set(from_qt(value)); }
    bool can_save() const { return to_qt(port_.can_save.get()); }
    void set_can_save(const bool& value) { port_.can_save.set(from_qt(value)); }
    bool can_undo() const { return to_qt(port_.can_undo.get()); }
    void set_can_undo(const bool& value) { port_.can_undo.set(from_qt(value)); }
    bool can_redo() const { return to_qt(port_.can_redo.get()); }
    void set_can_redo(const bool& value) { port_.can_redo.set(from_qt(value)); }
    int channel_count() const { return to_qt(port_.channel_count.get()); }
    void set_channel_count(const int& value) { port_.channel_count.set(from_qt(value)); }
    bool is_playing() const { return to_qt(port_.is_playing.get()); }
    void set_is_playing(const bool& value) { port_.is_playing.set(from_qt(value)); }

    // The gate is asked on each call, and while it refuses, the selection is dropped, not queued
    // for later. The index goes on as given, with no range check, and activeDocument is not set
    // here.
    Q_INVOKABLE void documentTabSelected(int a) {
        if (!gate_.may_raise()) return void();
        return port_.document_tab_selected.raise(a);
    }
    // Follows the same gate rule as a selection. This only raises the request: the tab strip is
    // not altered here.
    Q_INVOKABLE void documentCloseRequested(int a) {
        if (!gate_.may_raise()) return void();
        return port_.document_close_requested.raise(a);
    }

signals:
    // Emitted from notify alone within this class.
    void documentTabsChanged();
    void activeDocumentChanged();
    void hasDocumentChanged();
    void hasSelectionChanged();
    void canPasteChanged();
    void canSaveChanged();
    void canUndoChanged();
    void canRedoChanged();
    void channelCountChanged();
    void isPlayingChanged();

private:
    DocumentPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
