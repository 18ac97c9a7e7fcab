// SPDX-License-Identifier: MIT
// The audio thread keeps its own copy of the values (parameterValues) and
// shares a second one (stateValues) with getState and setState under
// syncLock. When the lock is taken, host changes land in the own copy
// only, and the next call that gets the lock brings the two together.
//
// A call needs the lock only for something to reconcile (synced is 0) or
// a value to store. It reads synced first (an atomic load, since the state
// operations write it under the lock) and otherwise tries the lock at the
// first queue point that changes a value. Until then it has touched nothing
// that the lock guards, so the call is the same as one that took the lock
// at its start; a call with neither takes no lock at all, the same as one
// that took it and found nothing to do.
#include "processor_params.h"

#include "parameters.h"
#include "sync_lock.h"

// What a state operation did while it held the lock is taken over here.
// True when parameterValues changed (a loaded state replaced them).
static bool reconcile(pluginInstance* self)
{
    if (self->stateLoaded) {
        // A loaded state replaces whatever the host sent meanwhile, and
        // reaches the engine even where a value did not change.
        for (int i = 0; i < parameterCount; i++) {
            self->parameterValues[i] = self->stateValues[i];
            plugin_set_parameter(&self->plugin, (uint64_t)i, self->stateValues[i]);
        }
        return true;
    }
    // Otherwise the host's values win. A NaN on either side differs.
    for (int i = 0; i < parameterCount; i++) {
        if (!(self->parameterValues[i] == self->stateValues[i])) {
            self->stateValues[i] = self->parameterValues[i];
            plugin_set_parameter(&self->plugin, (uint64_t)i, self->parameterValues[i]);
        }
    }
    return false;
}

// One try of the lock; when it is ours, reconciliation as needed and the
// flags for "nothing pending". *replaced tells whether parameterValues
// changed on the way.
static bool takeLock(pluginInstance* self, bool* replaced)
{
    *replaced = false;
    if (!syncLockTry(&self->syncLock))
        return false;
    if (!__atomic_load_n(&self->synced, __ATOMIC_RELAXED))
        *replaced = reconcile(self);
    __atomic_store_n(&self->synced, (uint8)1, __ATOMIC_RELAXED);
    self->stateLoaded = 0;
    return true;
}

// The copies and the engine share the parameter numbers of the list.
struct PendingValue {
    uint64_t number;
    float value;
};

// The queue's point for this side of the block, if it changes a value.
// *nothingAfter tells whether the queue holds no point for the walk after
// the block: none at all, or one only, at an offset of 0 or below.
static bool pointToApply(const pluginInstance* self, IParamValueQueue* queue, bool before, PendingValue* out,
                         bool* nothingAfter)
{
    int32 points = queue->vtbl->getPointCount(queue);
    *nothingAfter = points <= 0;
    if (points <= 0)
        return false;

    int32 offset = 0;
    ParamValue normalized = 0;
    if (queue->vtbl->getPoint(queue, before ? 0 : points - 1, &offset, &normalized) != kResultOk)
        return false;
    *nothingAfter = points == 1 && offset <= 0;
    if (before ? offset != 0 : offset <= 0)
        return false;
    // A NaN would be saved with the project and then refused on load.
    if (normalized != normalized)
        return false;

    uint64_t number;
    const parameterInDataEntry* entry = parameterEntryForId(queue->vtbl->getParameterId(queue), &number);
    if (!entry)
        return false;

    double plain = parameterConstrain(entry, parameterToPlain(entry, normalized));
    if (plain != plain || plain == (double)self->parameterValues[number])
        return false;
    *out = {number, (float)plain};
    return true;
}

// Where this call stands with the lock: tried yet, owned, and whether
// taking it replaced parameterValues with a loaded state's.
struct LockProgress {
    bool tried;
    bool owned;
    bool replaced;
};

// The walk of the queues, count of them, from where the call stands with
// the lock; releases the lock if this call came to own it. The walk
// before the block notes whether the one after it will find anything.
// Out of line, so that the common call below saves no registers it does
// not need.
__attribute__((noinline)) static void applyQueues(pluginInstance* self, IParameterChanges* changes,
                                                  int32 count, bool before, LockProgress lock)
{
    bool nothingAfter = true;
    for (int32 q = 0; q < count; q++) {
        IParamValueQueue* queue = changes->vtbl->getParameterData(changes, q);
        if (!queue)
            continue;
        PendingValue v;
        bool queueNothingAfter;
        const bool applies = pointToApply(self, queue, before, &v, &queueNothingAfter);
        nothingAfter = nothingAfter && queueNothingAfter;
        if (!applies)
            continue;
        if (!lock.tried) {
            lock.tried = true;
            lock.owned = takeLock(self, &lock.replaced);
            if (lock.replaced) {
                // The queues before this one are measured against the
                // loaded values now: walk them again.
                q = -1;
                continue;
            }
        }
        self->parameterValues[v.number] = v.value;
        if (lock.owned) {
            self->stateValues[v.number] = v.value;
            plugin_set_parameter(&self->plugin, v.number, v.value);
        }
    }

    if (before && nothingAfter)
        self->queuesDoneBeforeBlock = count;
    if (lock.owned)
        syncLockRelease(&self->syncLock);
}

// A call with something to reconcile: the lock first, then the queues.
__attribute__((noinline)) static void reconcileAndApply(pluginInstance* self, IParameterChanges* changes,
                                                        bool before)
{
    LockProgress lock = {.tried = true, .owned = false, .replaced = false};
    lock.owned = takeLock(self, &lock.replaced);
    const int32 count = changes ? changes->vtbl->getParameterCount(changes) : 0;
    applyQueues(self, changes, count, before, lock);
}

void processParams(pluginInstance* self, const ProcessData* data, bool before)
{
    IParameterChanges* changes = data->inputParameterChanges;
    if (before)
        self->queuesDoneBeforeBlock = -1;
    if (!__atomic_load_n(&self->synced, __ATOMIC_RELAXED)) {
        reconcileAndApply(self, changes, before);
        return;
    }
    // Nothing to reconcile; without a queue there is nothing to do at all,
    // which is the common block, kept short. After the block, neither is
    // there when the walk before it found every queue's last point at the
    // block's start: the queues are the block's input and stay as they
    // are for the call, and with nothing to apply no lock is tried.
    const int32 count = changes ? changes->vtbl->getParameterCount(changes) : 0;
    if (count > 0 && (before || count != self->queuesDoneBeforeBlock))
        applyQueues(self, changes, count, before, {.tried = false, .owned = false, .replaced = false});
}
