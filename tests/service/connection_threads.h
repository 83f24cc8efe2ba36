#pragma once
// One thread per connection, and a way to cut every open connection at once.
// The library's own pool caps concurrent connections (a few delayed answers
// would starve the rest) and leaves idle keep-alive connections waiting out
// their timeout on shutdown; stopping must be prompt.
#include <httplib.h>

#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace quorvane::standin {

class ConnectionRegistry {
public:
    ~ConnectionRegistry();
    // Called while handling a request: remembers the calling connection's
    // socket (through a dup of its own, so the number cannot be reused under
    // it) until the connection's thread finishes.
    void note_current(const SSL* ssl);
    // Shuts down every remembered socket, and any noted from now on.
    void cut_all();

private:
    friend class ConnectionThreads;
    struct Slot {
        int fd = -1;
    };
    Slot* open_slot();
    void close_slot(Slot* slot);

    std::mutex mutex_;
    std::list<Slot> slots_;
    bool cutting_ = false;
};

class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(ConnectionRegistry& registry) : registry_(registry) {}
    ~ConnectionThreads() override { shutdown(); }
    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    ConnectionRegistry& registry_;
    std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace quorvane::standin
