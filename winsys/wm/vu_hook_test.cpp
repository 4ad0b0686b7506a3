// Hooks: chain order, swallowing, the queue filter, release, and hooks
// that change or release themselves, as seen through VuPeekMessage.
#include <gtest/gtest.h>

#include <string>

#include "vu_test_spine.h"

namespace {

std::string g_calls;
int32_t g_answer[3];

int32_t HookA(AnchorBlock*, MessageRec*, uint32_t) {
    g_calls += 'A';
    return g_answer[0];
}
int32_t HookB(AnchorBlock*, MessageRec*, uint32_t) {
    g_calls += 'B';
    return g_answer[1];
}
// Changes the message it lets through.
int32_t HookRewrite(AnchorBlock*, MessageRec* m, uint32_t remove) {
    g_calls += 'R';
    m->p2 = 0x1000 + remove;
    return 0;
}
// Releases itself while it runs.
int32_t HookOnce(AnchorBlock* a, MessageRec*, uint32_t) {
    g_calls += 'O';
    EXPECT_EQ(VuReleaseHook(a, 0, VU_HOOK_INPUT, HookOnce, 7), 1);
    return 0;
}

struct Hooks : ::testing::Test {
    BareSpine s;
    VuHandle w = 0;
    void SetUp() override {
        g_calls.clear();
        g_answer[0] = g_answer[1] = g_answer[2] = 0;
        w = s.Make(1, 0, 0, 10, 10);
    }
    void TearDown() override { VuFreeAllHooks(); }
    int Peek(MessageRec* m, uint32_t remove = 1) {
        return VuPeekMessage(&s.anchor, m, 0, 0, 0, remove);
    }
};

TEST_F(Hooks, SetLastCalledFirstAndANonzeroAnswerSwallows) {
    ASSERT_EQ(VuSetHook(&s.anchor, 0, VU_HOOK_INPUT, HookA, 1), 1);
    ASSERT_EQ(VuSetHook(&s.anchor, 0, VU_HOOK_INPUT, HookB, 1), 1);
    MessageRec m;
    VuPostMessage(w, 0x9001, 1, 2);
    EXPECT_EQ(Peek(&m), 1);
    EXPECT_EQ(g_calls, "BA");
    EXPECT_EQ(m.msg, 0x9001u);

    // B swallows: A is not asked, and the removed message stays removed.
    g_calls.clear();
    g_answer[1] = 1;
    VuPostMessage(w, 0x9002, 0, 0);
    EXPECT_EQ(Peek(&m), 0);
    EXPECT_EQ(g_calls, "B");
    EXPECT_EQ(s.app->count, 0);
    // Swallowed by a peek that does not remove: it is still waiting.
    VuPostMessage(w, 0x9003, 0, 0);
    EXPECT_EQ(Peek(&m, 0), 0);
    EXPECT_EQ(s.app->count, 1);

    // A finding nothing calls no hook.
    g_calls.clear();
    s.app->count = 0;
    EXPECT_EQ(Peek(&m), 0);
    EXPECT_EQ(g_calls, "");
}

TEST_F(Hooks, HooksSeeEveryKindOfMessageAndMayChangeIt) {
    ASSERT_EQ(VuSetHook(&s.anchor, 0, VU_HOOK_INPUT, HookRewrite, 0), 1);
    MessageRec m;
    VuPostMessage(w, VM_SEMAPHORE1, 4, 0);
    EXPECT_EQ(Peek(&m, 3), 1);
    EXPECT_EQ(m.msg, (uint32_t)VM_SEMAPHORE1);
    EXPECT_EQ(m.p2, 0x1003u);                     // the remove flags reach the hook
    VuQueuePut(g_vu.sysQueue, w, VM_CHAR, 5, 6);  // input
    EXPECT_EQ(Peek(&m), 1);
    EXPECT_EQ(m.msg, (uint32_t)VM_CHAR);
    EXPECT_EQ(m.p2, 0x1001u);
    EXPECT_EQ(g_calls, "RR");
}

TEST_F(Hooks, QueueFilter) {
    QueueRec* other = MakeBareQueue(4);
    ASSERT_EQ(VuSetHook(&s.anchor, other, VU_HOOK_INPUT, HookA, 0), 1);
    // The current queue's value 1 becomes the queue current now.
    ASSERT_EQ(VuSetHook(&s.anchor, VU_HOOK_CURRENT_QUEUE, VU_HOOK_INPUT, HookB, 0), 1);
    MessageRec m;
    VuPostMessage(w, 0x9001, 0, 0);
    EXPECT_EQ(Peek(&m), 1);
    EXPECT_EQ(g_calls, "B");  // A waits for the other queue

    g_calls.clear();
    g_vu.currentQueue = other;
    VuPostMessage(0, 0x9002, 0, 0);
    EXPECT_EQ(Peek(&m), 1);
    EXPECT_EQ(g_calls, "A");
    // Releasing with value 1 now names the other queue: B is not found.
    EXPECT_EQ(VuReleaseHook(&s.anchor, VU_HOOK_CURRENT_QUEUE, VU_HOOK_INPUT, HookB, 0), 0);
    EXPECT_EQ(VuReleaseHook(&s.anchor, VU_HOOK_CURRENT_QUEUE, VU_HOOK_INPUT, HookA, 0), 1);
    g_vu.currentQueue = s.app;
    EXPECT_EQ(VuReleaseHook(&s.anchor, VU_HOOK_CURRENT_QUEUE, VU_HOOK_INPUT, HookB, 0), 1);
    VuFree(other);
}

TEST_F(Hooks, SetAndReleaseRules) {
    EXPECT_EQ(VuSetHook(&s.anchor, 0, 25, HookA, 0), 0);
    EXPECT_EQ(VuSetHook(&s.anchor, 0, VU_HOOK_INPUT, nullptr, 0), 0);
    ASSERT_EQ(VuSetHook(&s.anchor, 0, VU_HOOK_INPUT, HookA, 5), 1);
    // Another module value, procedure, queue or type does not name it.
    EXPECT_EQ(VuReleaseHook(&s.anchor, 0, VU_HOOK_INPUT, HookA, 6), 0);
    EXPECT_EQ(VuReleaseHook(&s.anchor, 0, VU_HOOK_INPUT, HookB, 5), 0);
    EXPECT_EQ(VuReleaseHook(&s.anchor, s.app, VU_HOOK_INPUT, HookA, 5), 0);
    EXPECT_EQ(VuReleaseHook(&s.anchor, 0, 2, HookA, 5), 0);
    EXPECT_EQ(VuReleaseHook(&s.anchor, 0, 25, HookA, 5), 0);
    MessageRec m;
    VuPostMessage(w, 0x9001, 0, 0);
    EXPECT_EQ(Peek(&m), 1);
    EXPECT_EQ(g_calls, "A");  // still in place
    EXPECT_EQ(VuReleaseHook(&s.anchor, 0, VU_HOOK_INPUT, HookA, 5), 1);
    EXPECT_EQ(VuReleaseHook(&s.anchor, 0, VU_HOOK_INPUT, HookA, 5), 0);
    g_calls.clear();
    VuPostMessage(w, 0x9001, 0, 0);
    EXPECT_EQ(Peek(&m), 1);
    EXPECT_EQ(g_calls, "");

    // Hooks of other types are kept but the loop calls only type 1.
    ASSERT_EQ(VuSetHook(&s.anchor, 0, 0, HookA, 0), 1);
    ASSERT_EQ(VuSetHook(&s.anchor, 0, 24, HookA, 0), 1);
    VuPostMessage(w, 0x9001, 0, 0);
    EXPECT_EQ(Peek(&m), 1);
    EXPECT_EQ(g_calls, "");
    EXPECT_EQ(VuReleaseHook(&s.anchor, 0, 24, HookA, 0), 1);
}

// The middle of three releases itself: the walk goes on to the last, and the
// next message no longer sees it.
TEST_F(Hooks, AHookMayReleaseItselfWhileCalled) {
    ASSERT_EQ(VuSetHook(&s.anchor, 0, VU_HOOK_INPUT, HookA, 0), 1);
    ASSERT_EQ(VuSetHook(&s.anchor, 0, VU_HOOK_INPUT, HookOnce, 7), 1);
    ASSERT_EQ(VuSetHook(&s.anchor, 0, VU_HOOK_INPUT, HookB, 0), 1);
    MessageRec m;
    VuPostMessage(w, 0x9001, 0, 0);
    VuPostMessage(w, 0x9002, 0, 0);
    EXPECT_EQ(Peek(&m), 1);
    EXPECT_EQ(Peek(&m), 1);
    EXPECT_EQ(g_calls, "BOABA");
    // The chain is whole in both directions.
    EXPECT_EQ(g_vu.hooks[VU_HOOK_INPUT].head->next, g_vu.hooks[VU_HOOK_INPUT].tail);
    EXPECT_EQ(g_vu.hooks[VU_HOOK_INPUT].tail->prev, g_vu.hooks[VU_HOOK_INPUT].head);
}

}  // namespace
