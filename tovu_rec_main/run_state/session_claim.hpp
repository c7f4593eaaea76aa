// The claim of a main-program instance on the folder it works in: a shared
// flock on "<folder>/.tovu_rec_main.lock", held from the start-up to the end
// of the run. Every instance in the folder holds one (a second start into
// the same session, a review of it), so that an instance that ends with an
// empty session deletes the folder only while it is the folder's only user:
// it takes the lock alone (exclusive) for the deletion, and an instance that
// starts meanwhile waits for it and then finds the folder gone.
//
// The descriptor is not inherited by started programs. Any thread, one
// claim at a time.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "tovu/core/error.hpp"

namespace tovu::rec::run_state {

inline constexpr const char* kSessionClaimFile = ".tovu_rec_main.lock";

class SessionClaim {
public:
    enum class Outcome {
        held,    // the claim is held
        gone,    // the folder was deleted (or replaced) while this start waited for it
        taken,   // (alone only) another instance claims the folder
        failed,  // the lock file cannot be made or locked
    };

    SessionClaim() = default;
    SessionClaim(SessionClaim&& other) noexcept;
    SessionClaim& operator=(SessionClaim&& other) noexcept;
    SessionClaim(const SessionClaim&) = delete;
    SessionClaim& operator=(const SessionClaim&) = delete;
    ~SessionClaim();

    // A claim beside the other instances in `dir`; waits up to `wait` while
    // an instance deletes the folder. Only with `held` does the claim hold.
    static Outcome share(const std::filesystem::path& dir, std::chrono::milliseconds wait, SessionClaim& out,
                         std::optional<BaseError>* error = nullptr);
    // The folder for this claim alone, without waiting; `taken` while any
    // other claim (of another instance, or another claim of this process)
    // holds it.
    static Outcome alone(const std::filesystem::path& dir, SessionClaim& out,
                         std::optional<BaseError>* error = nullptr);

    bool held() const { return fd_ >= 0; }
    const std::filesystem::path& folder() const { return dir_; }
    // Whether another instance claims the folder too. Asked by giving up the
    // shared claim for a moment and taking it alone; the claim is held
    // (shared) again afterwards. False when this claim is not held.
    bool shared_with_others();
    void release();

private:
    std::filesystem::path dir_;
    int fd_ = -1;
};

}  // namespace tovu::rec::run_state
