// The audio thread keeps its own copy of the values (parameterValues) and
// shares a second one (stateValues) with getState and setState under
// syncLock. When the lock is taken, host changes land in the own copy
// only, and the next call that gets the lock brings the two together.
#include "processor_params.h"

#include "parameters.h"
#include "sync_lock.h"

// The copies are in data-index order and go to the engine by that index.
static_assert(parameterDataIndexIsEngineIndex(), "reconcile passes data indexes as engine numbers");

// What a state operation did while it held the lock is taken over here.
static void reconcile(pluginInstance* self)
{
    if (self->stateLoaded) {
        // A loaded state replaces whatever the host sent meanwhile, and
        // reaches the engine even where a value did not change.
        for (int i = 0; i < parameterCount; i++) {
            self->parameterValues[i] = self->stateValues[i];
            plugin_set_parameter(&self->plugin, (uint64_t)i, self->stateValues[i]);
        }
        return;
    }
    // Otherwise the host's values win. A NaN on either side differs.
    for (int i = 0; i < parameterCount; i++) {
        if (!(self->parameterValues[i] == self->stateValues[i])) {
            self->stateValues[i] = self->parameterValues[i];
            plugin_set_parameter(&self->plugin, (uint64_t)i, self->parameterValues[i]);
        }
    }
}

static void applyQueue(pluginInstance* self, IParamValueQueue* queue, bool before, bool owned)
{
    int32 points = queue->vtbl->getPointCount(queue);
    if (points <= 0)
        return;

    int32 offset = 0;
    ParamValue normalized = 0;
    if (queue->vtbl->getPoint(queue, before ? 0 : points - 1, &offset, &normalized) != kResultOk)
        return;
    if (before ? offset != 0 : offset <= 0)
        return;
    // A NaN would be saved with the project and then refused on load.
    if (normalized != normalized)
        return;

    uint64_t d;
    const parameterInDataEntry* entry = parameterEntryForId(queue->vtbl->getParameterId(queue), &d);
    if (!entry)
        return;

    double plain = parameterConstrain(entry, parameterToPlain(entry, normalized));
    if (plain != plain || plain == (double)self->parameterValues[d])
        return;

    float value = (float)plain;
    self->parameterValues[d] = value;
    if (owned) {
        self->stateValues[d] = value;
        plugin_set_parameter(&self->plugin, entry->dspIndex, value);
    }
}

void processParams(pluginInstance* self, const ProcessData* data, bool before)
{
    bool owned = syncLockTry(&self->syncLock);
    if (owned) {
        if (!self->synced)
            reconcile(self);
        self->synced = 1;
        self->stateLoaded = 0;
    }

    IParameterChanges* changes = data->inputParameterChanges;
    if (changes) {
        int32 count = changes->vtbl->getParameterCount(changes);
        for (int32 q = 0; q < count; q++) {
            IParamValueQueue* queue = changes->vtbl->getParameterData(changes, q);
            if (queue)
                applyQueue(self, queue, before, owned);
        }
    }

    if (owned)
        syncLockRelease(&self->syncLock);
}
