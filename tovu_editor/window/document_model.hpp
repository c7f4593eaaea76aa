// View model of the open documents as the window shows them: the tab strip and what the current document allows.
// Each property reads and writes the port member of its name and is signalled
// as <name>Changed; each invokable raises the callback of its name. UI thread only.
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

class DocumentModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QStringList document_tabs READ get_document_tabs WRITE set_document_tabs NOTIFY document_tabsChanged)
    Q_PROPERTY(int active_document READ get_active_document WRITE set_active_document NOTIFY active_documentChanged)
    Q_PROPERTY(bool has_document READ get_has_document WRITE set_has_document NOTIFY has_documentChanged)
    Q_PROPERTY(bool has_selection READ get_has_selection WRITE set_has_selection NOTIFY has_selectionChanged)
    Q_PROPERTY(bool can_paste READ get_can_paste WRITE set_can_paste NOTIFY can_pasteChanged)
    Q_PROPERTY(bool can_save READ get_can_save WRITE set_can_save NOTIFY can_saveChanged)
    Q_PROPERTY(bool can_undo READ get_can_undo WRITE set_can_undo NOTIFY can_undoChanged)
    Q_PROPERTY(bool can_redo READ get_can_redo WRITE set_can_redo NOTIFY can_redoChanged)
    Q_PROPERTY(int channel_count READ get_channel_count WRITE set_channel_count NOTIFY channel_countChanged)
    Q_PROPERTY(bool is_playing READ get_is_playing WRITE set_is_playing NOTIFY is_playingChanged)

public:
    DocumentModel(DocumentPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    QStringList get_document_tabs() const { return to_qt(port_.document_tabs.get()); }
    void set_document_tabs(const QStringList& value) { port_.document_tabs.set(from_qt(value)); }
    int get_active_document() const { return to_qt(port_.active_document.get()); }
    void set_active_document(const int& value) { port_.active_document.set(from_qt(value)); }
    bool get_has_document() const { return to_qt(port_.has_document.get()); }
    void set_has_document(const bool& value) { port_.has_document.set(from_qt(value)); }
    bool get_has_selection() const { return to_qt(port_.has_selection.get()); }
    void set_has_selection(const bool& value) { port_.has_selection.set(from_qt(value)); }
    bool get_can_paste() const { return to_qt(port_.can_paste.get()); }
    void set_can_paste(const bool& value) { port_.can_paste.set(from_qt(value)); }
    bool get_can_save() const { return to_qt(port_.can_save.get()); }
    void set_can_save(const bool& value) { port_.can_save.set(from_qt(value)); }
    bool get_can_undo() const { return to_qt(port_.can_undo.get()); }
    void set_can_undo(const bool& value) { port_.can_undo.set(from_qt(value)); }
    bool get_can_redo() const { return to_qt(port_.can_redo.get()); }
    void set_can_redo(const bool& value) { port_.can_redo.set(from_qt(value)); }
    int get_channel_count() const { return to_qt(port_.channel_count.get()); }
    void set_channel_count(const int& value) { port_.channel_count.set(from_qt(value)); }
    bool get_is_playing() const { return to_qt(port_.is_playing.get()); }
    void set_is_playing(const bool& value) { port_.is_playing.set(from_qt(value)); }

    Q_INVOKABLE void document_tab_selected(int a) {
        if (!gate_.may_raise()) return void();
        return port_.document_tab_selected.raise(a);
    }
    Q_INVOKABLE void document_close_requested(int a) {
        if (!gate_.may_raise()) return void();
        return port_.document_close_requested.raise(a);
    }

signals:
    void document_tabsChanged();
    void active_documentChanged();
    void has_documentChanged();
    void has_selectionChanged();
    void can_pasteChanged();
    void can_saveChanged();
    void can_undoChanged();
    void can_redoChanged();
    void channel_countChanged();
    void is_playingChanged();

private:
    DocumentPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
