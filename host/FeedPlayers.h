#pragma once
// Host-side players: each feed writes its samples into its host source from a thread of its
// own while the diagram runs.
//
// A feed without a period writes as fast as its readers take (Write waits while the FIFO is
// full, so nothing is lost); with a period of P µs, sample i is written when the engine clock
// reaches i·P. Samples are stamped with their time of issue. The feeds' first samples are
// written in the order the feeds were added, before the threads take over.

#include <cstdint>
#include <thread>
#include <vector>

#include "DozeruHostModules.h"
#include "FeedData.h"

namespace dozeru {

class FeedPlayers {
public:
    FeedPlayers() = default;
    ~FeedPlayers();  // joins the threads; the diagram must have been stopped before
    FeedPlayers(const FeedPlayers&) = delete;
    FeedPlayers& operator=(const FeedPlayers&) = delete;

    // Before Start: one feed into `source` (whose capacity holds data.capacity items).
    void Add(HostSource& source, FeedData data, std::int64_t periodMicroseconds);

    // Starts one thread per feed; the diagram runs. Each source counts as feeding until its feed
    // wrote its last sample or was stopped. Called once, from the thread that stops the diagram.
    void Start();
    // Waits for the threads; they end by themselves when their data is written or the diagram stops.
    void Join();

private:
    struct Feed {
        HostSource* source;
        FeedData data;
        std::int64_t periodMicroseconds;
    };
    // Writes samples first .. first+limit-1 (as far as there are); returns the next index, or the
    // count when the diagram stopped.
    std::size_t WriteFrom(const Feed& feed, std::size_t first, std::size_t limit);
    void Play(const Feed& feed, std::size_t first);

    std::vector<Feed> m_feeds;
    std::vector<std::thread> m_threads;
};

}  // namespace dozeru
