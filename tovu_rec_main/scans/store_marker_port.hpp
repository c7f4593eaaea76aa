// The scans' view of the session's marker store: changes go through the
// store's change protocol (saved and shown in the window by the store),
// without an undo step of their own (the scans push theirs explicitly).
#pragma once

#include <memory>

#include "markers/marker_store.hpp"
#include "scans/marker_port.hpp"

namespace tovu::rec::scans {

class StoreMarkerPort final : public MarkerPort {
public:
    explicit StoreMarkerPort(std::shared_ptr<MarkerStore> store) : store_(std::move(store)) {}

    std::shared_ptr<const std::vector<settings::Marker>> snapshot() const override { return store_->snapshot().list; }
    bool change(const std::function<bool(std::vector<settings::Marker>&)>& edit) override {
        return store_->change_if(edit, ChangeOptions{.record_undo = false}).has_value();
    }
    void push_undo() override { store_->push_undo(); }

private:
    std::shared_ptr<MarkerStore> store_;
};

}  // namespace tovu::rec::scans
