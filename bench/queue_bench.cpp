// Throughput of the main-thread queues and the broadcaster: enqueue from eight
// threads, one frame step with 10,000 pending items of which 1,000 are
// cancelled, and a broadcast to 100 listeners.

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/loom.h"
#include "core/loom_v2.h"
#include "core/messenger.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"

using namespace QXGameFramework::Core;

namespace {

constexpr int kProducers = 8;
constexpr int kPending = 10000;
constexpr int kCancelled = 1000;

// One player for the whole program; the queues live in its scene.
platform::Player& ThePlayer() {
    static platform::Player player{[] {
        platform::Log::SetConsole(false);
        return platform::PlayerOptions{};
    }()};
    return player;
}

template <class Q>
Q* TheQueue() {
    ThePlayer();
    return Q::GetInstance();
}

// Eight threads queue items as fast as they can; the main thread steps the
// frames between rounds so the queue does not grow without bound.
template <class Q>
void BM_EnqueueEightThreads(benchmark::State& state) {
    auto* q = TheQueue<Q>();
    const int perThread = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::thread> producers;
        for (int t = 0; t < kProducers; ++t) {
            producers.emplace_back([q, perThread, t] {
                for (int i = 0; i < perThread; ++i) {
                    if ((i + t) % 2)
                        q->QueueOnMainThread([] {}, 0);
                    else
                        q->QueueOnMainThreadNextFrame([] {});
                }
            });
        }
        for (auto& p : producers) p.join();
        state.PauseTiming();
        ThePlayer().Tick(0.016f);
        ThePlayer().Tick(0.016f);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kProducers * perThread);
}

// One frame step over 10,000 pending items (half delayed, half next-frame),
// 1,000 of them cancelled before the step; every item not cancelled is due.
template <class Q>
void BM_FrameStepWithCancellations(benchmark::State& state) {
    auto* q = TheQueue<Q>();
    std::vector<int> ids(kPending);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kPending; ++i)
            ids[i] = i % 2 ? q->QueueOnMainThread([] {}, 0) : q->QueueOnMainThreadNextFrame([] {});
        ThePlayer().Tick(0.016f);  // delayed half runs; next-frame half falls due next step
        for (int i = 0; i < kPending; ++i) ids[i] = i % 2 ? q->QueueOnMainThread([] {}, 0) : ids[i];
        for (int i = 0; i < kCancelled; ++i) {
            int id = ids[i * (kPending / kCancelled)];
            if (i % 2)
                q->CancelQueueOnMainThreadByID(id);
            else
                q->CancelQueueOnMainThreadNextFrameByID(id);
        }
        state.ResumeTiming();
        ThePlayer().Tick(0.016f);
    }
    state.SetItemsProcessed(state.iterations() * kPending);
}

void BM_BroadcastToHundredListeners(benchmark::State& state) {
    ThePlayer();
    int calls = 0;
    std::vector<MsgCallback<int>> listeners;
    for (int i = 0; i < 100; ++i) {
        listeners.emplace_back([&calls](int v) { calls += v; });
        Messenger::AddListener("bench", listeners.back());
    }
    for (auto _ : state) {
        Messenger::Broadcast<int>("bench", 1);
        benchmark::DoNotOptimize(calls);
    }
    for (auto& l : listeners) Messenger::RemoveListener("bench", l);
    state.SetItemsProcessed(state.iterations() * 100);
}

}  // namespace

BENCHMARK(BM_EnqueueEightThreads<Loom>)->Arg(10000)->UseRealTime();
BENCHMARK(BM_EnqueueEightThreads<LoomV2>)->Arg(10000)->UseRealTime();
BENCHMARK(BM_FrameStepWithCancellations<Loom>);
BENCHMARK(BM_FrameStepWithCancellations<LoomV2>);
BENCHMARK(BM_BroadcastToHundredListeners);

BENCHMARK_MAIN();
