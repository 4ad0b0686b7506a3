// Playing the input script against the PC. Each command becomes a few small
// steps (a key word, a pointer event, a wait) run from the front end's pump.
// Waits count PC time. On the real clock it passes by itself. On the virtual
// clock the run is paced so that it repeats exactly: PC time passes only by
// the script's waits (granted to the foreground program, which takes it in
// small steps at its wait points) and the fixed step of clock reads, and
// every step of the script happens while the foreground program stands at
// a wait point, never while it is half-way through something.
#include <stdio.h>
#include <time.h>

#include <memory>

#include "dev_api.h"
#include "internal.h"
#include "machine.h"
#include "frontend_impl.h"
#include "script_impl.h"

namespace {

enum class OpKind { WaitMs, WaitIdle, Key, Mouse, WaitMouse, Shift, WaitKeys, Shot, Quit, Fail };

struct Op {
    Op(OpKind kind, int ln) : k(kind), line(ln) {}
    OpKind k;
    int line;
    int a = 0, b = 0;
    unsigned buttons = 0;
    uint16_t key = 0;
    std::string s;
};

uint64_t RealMicros() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

constexpr uint64_t kIdleLimitUs = 120u * 1000000u;  // wait-idle gives up after two PC minutes
constexpr uint64_t kMouseLimitUs = 200u * 1000u;    // a pointer event not taken by then is left
constexpr uint64_t kKeyLimitUs = 500u * 1000u;      // modifiers are let go by then at the latest
constexpr uint64_t kScanLimitUs = 5u * 1000000u;    // a key no program takes by then is left queued

// The steps of the script from the current one on, as far as they go now.
ScriptState RunSteps(ScriptRunner* r, uint64_t real);

}  // namespace

struct ScriptRunner {
    std::string name;
    std::vector<Op> ops;
    size_t ip = 0;
    bool started = false;
    bool paced = false;          // virtual clock: see above
    uint64_t stalled_since = 0;  // paced: real time the script began waiting for the program
    bool stall_told = false;
    uint64_t t0 = 0;           // PC time the current step started
    uint64_t t0_real = 0;      // real time the current step started
    bool key_sent = false;     // key: queued at the keyboard controller
    bool key_told = false;     // key: the warning that no program takes it was given
    uint64_t last_change = 0;  // wait-idle: PC time the picture last changed
    uint64_t last_render = 0;  // wait-idle: real time of the last look
    uint64_t hash = 0;
    std::unique_ptr<uint32_t[]> frame{new uint32_t[PC_FRAME_MAX_W * PC_FRAME_MAX_H]};
};

namespace {

void Add(ScriptRunner* r, OpKind k, int line, int a = 0, int b = 0, unsigned buttons = 0) {
    Op op{k, line};
    op.a = a;
    op.b = b;
    op.buttons = buttons;
    r->ops.push_back(op);
}

void AddPointer(ScriptRunner* r, int line, int x, int y, unsigned buttons, int settle_ms) {
    Add(r, OpKind::Mouse, line, x, y, buttons);
    Add(r, OpKind::WaitMouse, line);
    if (settle_ms) Add(r, OpKind::WaitMs, line, settle_ms);
}

uint64_t FrameHash(ScriptRunner* r, int* w, int* h) {
    if (!PcRenderFrame(r->frame.get(), w, h)) return 0;
    uint64_t x = 1469598103934665603ull ^ (uint64_t)*w << 32 ^ (uint64_t)*h;
    const uint32_t* p = r->frame.get();
    for (int i = 0; i < *w * *h; i++) x = (x ^ p[i]) * 1099511628211ull;
    return x;
}

void FrameSize(int* w, int* h) {
    static std::unique_ptr<uint32_t[]> buf(new uint32_t[PC_FRAME_MAX_W * PC_FRAME_MAX_H]);
    if (!PcRenderFrame(buf.get(), w, h)) {
        *w = 640;
        *h = 400;
    }
}

}  // namespace

ScriptRunner* ScriptStart(std::vector<ScriptCmd> cmds, const char* name) {
    auto* r = new ScriptRunner;
    r->name = name ? name : "script";
    PcClockPace(1);
    r->paced = PcClockPaced() != 0;
    unsigned held = 0;
    for (const ScriptCmd& c : cmds) {
        switch (c.kind) {
            case ScriptKind::Wait: Add(r, OpKind::WaitMs, c.line, c.a); break;
            case ScriptKind::WaitIdle: Add(r, OpKind::WaitIdle, c.line, c.a); break;
            case ScriptKind::Type: {
                std::vector<uint16_t> w(c.text.size() * 2 + 2);
                const size_t n = PcKeyWordsOfText(c.text.c_str(), w.data(), w.size());
                for (size_t i = 0; i < n; i++) {
                    Op op(OpKind::Key, c.line);
                    op.key = w[i];
                    r->ops.push_back(op);
                }
                break;
            }
            case ScriptKind::Key: {
                // A combination holds its modifiers down (the shift flags of the
                // BIOS data area) from when the program has read the keys before
                // it until it has read this one.
                if (c.mods) {
                    Add(r, OpKind::WaitKeys, c.line);
                    Add(r, OpKind::Shift, c.line, (int)c.mods);
                }
                Op op(OpKind::Key, c.line);
                op.key = c.key;
                r->ops.push_back(op);
                if (c.mods) {
                    Add(r, OpKind::WaitKeys, c.line);
                    Add(r, OpKind::Shift, c.line, 0);
                }
                break;
            }
            case ScriptKind::Mouse: AddPointer(r, c.line, c.a, c.b, held, 0); break;
            case ScriptKind::Click:
                AddPointer(r, c.line, c.a, c.b, 0, 0);
                AddPointer(r, c.line, c.a, c.b, c.button, 30);
                AddPointer(r, c.line, c.a, c.b, 0, 30);
                break;
            case ScriptKind::Drag: {
                AddPointer(r, c.line, c.a, c.b, 0, 0);
                AddPointer(r, c.line, c.a, c.b, 1, 30);
                // In 64 bits: the distance times the step would overflow for
                // the largest coordinates a script may give.
                const int steps = 8;
                for (int i = 1; i <= steps; i++)
                    AddPointer(r, c.line, (int)(c.a + (int64_t)(c.c - c.a) * i / steps),
                               (int)(c.b + (int64_t)(c.d - c.b) * i / steps), 1, 10);
                AddPointer(r, c.line, c.c, c.d, 0, 30);
                break;
            }
            case ScriptKind::Screenshot: {
                Op op(OpKind::Shot, c.line);
                op.s = c.text;
                r->ops.push_back(op);
                break;
            }
            case ScriptKind::Quit: Add(r, OpKind::Quit, c.line); break;
            case ScriptKind::Bad: {
                Op op(OpKind::Fail, c.line);
                op.s = c.text;
                r->ops.push_back(op);
                break;
            }
        }
    }
    return r;
}

void ScriptFree(ScriptRunner* r) {
    if (r && r->paced) PcClockPace(0);
    delete r;
}

int ScriptNextLine(const ScriptRunner* r) {
    // A line that has begun counts as run (a wait under way, the key of a
    // combination taken with its modifiers not yet let go).
    const std::vector<Op>& ops = r->ops;
    size_t i = r->ip;
    if (i < ops.size() && (r->started || (i > 0 && ops[i].line == ops[i - 1].line))) {
        const int begun = ops[i].line;
        while (i < ops.size() && ops[i].line == begun) ++i;
    }
    return i < ops.size() ? ops[i].line : 0;
}

const char* ScriptName(const ScriptRunner* r) { return r->name.c_str(); }

namespace {
// A paced wait-idle looks at the picture each time the foreground program
// has used up this much granted time and stopped again.
constexpr uint64_t kIdleLookUs = 10000;
// A foreground program that reaches no wait point for this long (real time)
// would hold the script up for ever: the script goes on unpaced for a step.
constexpr uint64_t kStallUs = 3u * 1000000u;
}  // namespace

ScriptState ScriptStep(ScriptRunner* r) {
    const uint64_t real = RealMicros();
    // Paced: nothing happens while the foreground program is under way or
    // still has granted time to take.
    if (r->paced && (!PcForegroundSettled() || PcClockGranted())) {
        if (!r->stalled_since) r->stalled_since = real;
        if (real - r->stalled_since < kStallUs) return ScriptState::Running;
        if (!r->stall_told) {
            r->stall_told = true;
            fprintf(stderr,
                    "%s:%d: the program in the foreground reaches no wait point; the script "
                    "goes on (this run may not repeat exactly)\n",
                    r->name.c_str(), r->ip < r->ops.size() ? r->ops[r->ip].line : 0);
        }
        PcClockAdvance(PcClockGranted());
        PcClockGrant(0);
    }
    r->stalled_since = 0;
    const size_t ip = r->ip;
    const bool started = r->started, sent = r->key_sent;
    const ScriptState st = RunSteps(r, real);
    if (r->paced &&
        (r->ip != ip || r->started != started || r->key_sent != sent || PcClockGranted()))
        PcClockRelease();
    return st;
}

namespace {
ScriptState RunSteps(ScriptRunner* r, uint64_t real) {
    for (int guard = 0; guard < 64; guard++) {
        if (r->ip >= r->ops.size()) return ScriptState::Done;
        Op& op = r->ops[r->ip];
        const uint64_t now = PcClockPeek();
        if (!r->started) {
            r->started = true;
            r->t0 = now;
            r->t0_real = real;
            r->last_change = now;
            r->last_render = 0;
            r->hash = 0;
            r->key_sent = false;
            if (r->paced && op.k == OpKind::WaitMs) {
                PcClockGrant((uint64_t)op.a * 1000u);
                return ScriptState::Running;
            }
        }
        bool done = true;
        switch (op.k) {
            case OpKind::WaitMs:
                // Paced, the grant is used up (the step is only reached then).
                done = r->paced || now - r->t0 >= (uint64_t)op.a * 1000u;
                break;
            case OpKind::WaitIdle: {
                if (r->paced) {
                    int w, h;
                    const uint64_t hsh = FrameHash(r, &w, &h);
                    if (!r->last_render || hsh != r->hash) {
                        r->hash = hsh;
                        r->last_change = now;
                    }
                    r->last_render = 1;
                    done = now - r->last_change >= (uint64_t)op.a * 1000u;
                    if (!done && now - r->t0 >= kIdleLimitUs) {
                        fprintf(stderr,
                                "%s:%d: wait-idle: the screen is still changing; going on\n",
                                r->name.c_str(), op.line);
                        done = true;
                    }
                    if (!done) {
                        PcClockGrant(kIdleLookUs);
                        return ScriptState::Running;
                    }
                    break;
                }
                if (!r->last_render || real - r->last_render >= 10000) {
                    int w, h;
                    const uint64_t hsh = FrameHash(r, &w, &h);
                    if (hsh != r->hash) {
                        r->hash = hsh;
                        r->last_change = now;
                    }
                    r->last_render = real;
                }
                done = now - r->last_change >= (uint64_t)op.a * 1000u;
                if (!done && now - r->t0 >= kIdleLimitUs) {
                    fprintf(stderr, "%s:%d: wait-idle: the screen is still changing; going on\n",
                            r->name.c_str(), op.line);
                    done = true;
                }
                break;
            }
            case OpKind::Key:
                // Ctrl+Break interrupts at once, as the keyboard BIOS does it.
                if (op.key == PC_KEY_BREAK) {
                    done = PcKeyPush(op.key) != 0;
                    break;
                }
                // Through the keyboard controller, one key at a time and only
                // with room in the buffer (where there is none the BIOS drops
                // the key, as on the hardware). The key is typed once the
                // running program has taken it through int 09h. Once no
                // program has taken one in time, keys are only queued.
                if (!r->key_sent) {
                    done = false;
                    if ((!PcKeyScanPending() || r->key_told) && PcKeyRoom()) {
                        r->key_sent = PcKeyPushScan(op.key) != 0;
                        r->t0_real = real;
                    }
                    if (!r->key_sent || !r->key_told) break;
                }
                done = !PcKeyScanPending() || r->key_told;
                if (!done && real - r->t0_real >= kScanLimitUs) {
                    if (!r->key_told) {
                        r->key_told = true;
                        fprintf(stderr,
                                "%s:%d: no program takes the keys; the script goes on (they stay "
                                "queued)\n",
                                r->name.c_str(), op.line);
                    }
                    done = true;
                }
                break;
            case OpKind::Shift: {
                // Only the modifier keys change: the lock and insert states
                // (40:17h bits 4-7) and the other held keys of 40:18h stay.
                uint8_t f17, f18;
                PcKeyShiftFlagsOf((uint32_t)op.a, &f17, &f18);
                PcKeySetShiftFlags((uint8_t)(f17 | (PcPeek8(0x417) & 0xF0)),
                                   (uint8_t)(f18 | (PcPeek8(0x418) & 0xFC)));
                break;
            }
            // These limits are real time: a paced clock would not move.
            case OpKind::WaitKeys:
                done = (!PcKeyPending() && !PcKeyScanPending()) || real - r->t0_real >= kKeyLimitUs;
                break;
            case OpKind::Mouse: {
                int w, h;
                FrameSize(&w, &h);
                PcMouseHost(op.a, op.b, w, h, op.buttons);
                break;
            }
            case OpKind::WaitMouse: {
                const PcMouseState* m = &PcM()->dev.mouse;
                done = m->qhead == m->qtail || real - r->t0_real >= kMouseLimitUs;
                break;
            }
            case OpKind::Shot: {
                int w, h;
                if (!PcFrontCapture(r->frame.get(), &w, &h) ||
                    !PcWritePng(op.s.c_str(), r->frame.get(), w, h)) {
                    fprintf(stderr, "%s:%d: screenshot: cannot write %s\n", r->name.c_str(),
                            op.line, op.s.c_str());
                    r->ip++;
                    r->started = false;
                    return ScriptState::Failed;
                }
                break;
            }
            case OpKind::Quit: r->ip++; return ScriptState::Quit;
            case OpKind::Fail:
                fprintf(stderr, "%s:%d: %s; script stopped\n", r->name.c_str(), op.line,
                        op.s.c_str());
                r->ip = r->ops.size();
                return ScriptState::Failed;
        }
        if (!done) return ScriptState::Running;
        r->ip++;
        r->started = false;
    }
    return ScriptState::Running;
}
}  // namespace
