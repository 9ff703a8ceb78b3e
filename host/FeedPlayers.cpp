#include "FeedPlayers.h"

#include <algorithm>

#include "DODOModule.h"

namespace dozeru {

FeedPlayers::~FeedPlayers() { Join(); }

void FeedPlayers::Add(HostSource& source, FeedData data, std::int64_t periodMicroseconds) {
    m_feeds.push_back({&source, std::move(data), periodMicroseconds});
}

void FeedPlayers::Start() {
    for (const Feed& feed : m_feeds) feed.source->SetFeeding(true);
    // First samples in diagram order, so that a reader sees the feeds begin in that order (a
    // sampled input fed above a triggering one holds its value at the first trigger).
    std::vector<std::size_t> next(m_feeds.size(), 0);
    for (std::size_t k = 0; k < m_feeds.size(); ++k) next[k] = WriteFrom(m_feeds[k], 0, 1);
    m_threads.reserve(m_feeds.size());
    for (std::size_t k = 0; k < m_feeds.size(); ++k)
        m_threads.emplace_back([this, k, first = next[k]] { Play(m_feeds[k], first); });
}

void FeedPlayers::Join() {
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
}

std::size_t FeedPlayers::WriteFrom(const Feed& feed, std::size_t first, std::size_t limit) {
    const std::size_t end = std::min(feed.data.Count(), first + limit);
    try {
        for (std::size_t i = first; i < end; ++i) {
            if (feed.periodMicroseconds > 0) feed.source->Wait(static_cast<std::int64_t>(i) * feed.periodMicroseconds);
            feed.source->Write(0, feed.data.Data(i), feed.data.Items(i));
        }
    } catch (int) {
        // The diagram stopped (57005) while the feed waited; the rest of its data is not played.
        return feed.data.Count();
    }
    return end;
}

void FeedPlayers::Play(const Feed& feed, std::size_t first) {
    WriteFrom(feed, first, feed.data.Count());
    feed.source->SetFeeding(false);
}

}  // namespace dozeru
