/*
 * Runs each connection on its own thread and keeps a dup of each connection's socket so that all
 * of them can be shut down at once. A worker opens a slot in the registry and points the
 * thread-local current_slot at it. It then runs the connection function and closes the slot when
 * that returns. While the request is handled, note_current fills the slot through current_slot.
 * cut_all shuts down every filled slot and sets cutting_, so sockets noted later are shut down as
 * soon as they are noted. Finished workers are joined on the next enqueue, and shutdown joins all
 * that remain.
 */
#include "connection_threads.h"

#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

namespace quorvane::standin {
namespace {

// Set only on a worker thread while its connection function runs. On any other thread it is null,
// and note_current then does nothing.
thread_local void* current_slot = nullptr;

}  // namespace

ConnectionRegistry::~ConnectionRegistry() {
    for (Slot& s : slots_)
        if (s.fd >= 0) ::close(s.fd);
}

// std::list keeps element addresses stable, so the returned pointer stays valid while other slots
// are added and removed.
ConnectionRegistry::Slot* ConnectionRegistry::open_slot() {
    std::lock_guard lock(mutex_);
    return &slots_.emplace_back();
}

void ConnectionRegistry::close_slot(Slot* slot) {
    std::lock_guard lock(mutex_);
    if (slot->fd >= 0) ::close(slot->fd);
    // Matches by address, so only this thread's slot is removed, even when several slots hold the
    // same fd value.
    slots_.remove_if([slot](const Slot& s) { return &s == slot; });
}

void ConnectionRegistry::note_current(const SSL* ssl) {
    auto* slot = static_cast<Slot*>(current_slot);
    if (slot == nullptr || ssl == nullptr) return;
    std::lock_guard lock(mutex_);
    // Only the first request on a connection takes a dup. Later keep-alive requests find fd
    // already set and return here.
    if (slot->fd >= 0) return;
    const int fd = SSL_get_fd(ssl);
    if (fd < 0) return;
    slot->fd = ::dup(fd);
    // A connection first noted after cut_all has run is shut down at once, so none escapes the
    // cut.
    if (cutting_ && slot->fd >= 0) ::shutdown(slot->fd, SHUT_RDWR);
}

void ConnectionRegistry::cut_all() {
    std::lock_guard lock(mutex_);
    cutting_ = true;
    for (Slot& s : slots_)
        if (s.fd >= 0) ::shutdown(s.fd, SHUT_RDWR);
}

void ConnectionThreads::enqueue(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    // Finished workers are joined here so the list does not grow with every connection. done is
    // stored as the thread's last step, so this join returns promptly.
    workers_.remove_if([](Worker& w) {
        if (!w.done->load()) return false;
        w.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    ConnectionRegistry* registry = &registry_;
    workers_.push_back({std::thread([registry, done, fn = std::move(fn)] {
                            ConnectionRegistry::Slot* slot = registry->open_slot();
                            current_slot = slot;
                            fn();
                            current_slot = nullptr;
                            registry->close_slot(slot);
                            done->store(true);
                        }),
                        done});
}

void ConnectionThreads::shutdown() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        // Joining outside the lock keeps a concurrent enqueue from waiting behind these joins.
        workers.swap(workers_);
    }
    for (Worker& w : workers)
        if (w.thread.joinable()) w.thread.join();
}

}  // namespace quorvane::standin
