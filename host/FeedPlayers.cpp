#include "FeedPlayers.h"

#include "DODOModule.h"

namespace dozeru {

FeedPlayers::~FeedPlayers() { Join(); }

void FeedPlayers::Add(HostSource& source, FeedData data, std::int64_t periodMicroseconds) {
    m_feeds.push_back({&source, std::move(data), periodMicroseconds});
}

void FeedPlayers::Start() {
    for (const Feed& feed : m_feeds) feed.source->SetFeeding(true);
    m_threads.reserve(m_feeds.size());
    for (const Feed& feed : m_feeds) m_threads.emplace_back([this, &feed] { Play(feed); });
}

void FeedPlayers::Join() {
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
}

void FeedPlayers::Play(const Feed& feed) {
    try {
        for (std::size_t i = 0; i < feed.data.Count(); ++i) {
            if (feed.periodMicroseconds > 0) feed.source->Wait(static_cast<std::int64_t>(i) * feed.periodMicroseconds);
            feed.source->Write(0, feed.data.Data(i), feed.data.Items(i));
        }
    } catch (int) {
        // The diagram stopped (57005) while the feed waited; the rest of its data is not played.
    }
    feed.source->SetFeeding(false);
}

}  // namespace dozeru
