// SPDX-License-Identifier: MIT
// Scripted parameter queues and the list that holds them.
#include "parameter_changes.h"

namespace testhost {

namespace {

// Plays scripted parameter changes to the plug-in: a ParameterChanges list hands out its queues by
// index, and each queue hands out its points. Both are read-only from the plug-in's side, as the
// slots that add data refuse. Fields set by the test can make the counts lie or single points
// fail, while call counters record what the plug-in did. The list owns its queues and deletes them
// in its destructor, whatever references were taken, so it must outlive their use.
ParamValueQueue* queueOf(IParamValueQueue* q) { return ParamValueQueue::from(q); }

// Refuses every identifier, FUnknown included, and clears *obj so that the caller holds no stale
// pointer.
tresult queueQueryInterface(IParamValueQueue*, const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}
// Returns the number of addRef calls so far, not a live count; releases do not lower it.
uint32 queueAddRef(IParamValueQueue* q) { return (uint32)++queueOf(q)->addRefs; }
// The constant 1 says that the object lives on; a test compares addRefs with releases to find an
// imbalance.
uint32 queueRelease(IParamValueQueue* q)
{
    queueOf(q)->releases++;
    return 1;
}
ParamID queueGetParameterId(IParamValueQueue* q) { return queueOf(q)->id; }
int32 queueGetPointCount(IParamValueQueue* q)
{
    ParamValueQueue* s = queueOf(q);
    // Zero is an override too and hides the points; a negative value selects the real count. With
    // 2 points and reportedCount 5, a plug-in that trusts the count asks for indices 2 to 4, which
    // queueGetPoint refuses.
    return s->reportedCount >= 0 ? s->reportedCount : (int32)s->points.size();
}
tresult queueGetPoint(IParamValueQueue* q, int32 index, int32* sampleOffset, ParamValue* value)
{
    ParamValueQueue* s = queueOf(q);
    s->getPointCalls++;
    // On refusal neither output is written, so a plug-in that ignores the result uses whatever its
    // variables held.
    if (s->failAllPoints || index == s->failPoint || index < 0 || index >= (int32)s->points.size())
        return kResultFalse;
    *sampleOffset = s->points[(size_t)index].sampleOffset;
    *value = s->points[(size_t)index].value;
    return kResultOk;
}
tresult queueAddPoint(IParamValueQueue*, int32, ParamValue, int32*) { return kResultFalse; }

const IParamValueQueueVtbl queueVtbl = {
    .queryInterface = queueQueryInterface,
    .addRef = queueAddRef,
    .release = queueRelease,
    .getParameterId = queueGetParameterId,
    .getPointCount = queueGetPointCount,
    .getPoint = queueGetPoint,
    .addPoint = queueAddPoint,
};

ParameterChanges* changesOf(IParameterChanges* c) { return ParameterChanges::from(c); }

tresult changesQueryInterface(IParameterChanges*, const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}
uint32 changesAddRef(IParameterChanges* c) { return (uint32)++changesOf(c)->addRefs; }
uint32 changesRelease(IParameterChanges* c)
{
    changesOf(c)->releases++;
    return 1;
}
int32 changesGetParameterCount(IParameterChanges* c)
{
    ParameterChanges* s = changesOf(c);
    // Scripted counts are used up one per call, so the answer can change between calls. With
    // reportedCounts {3, 0} the first call gives 3, the second 0, and from the third on
    // reportedCount or the real size applies.
    const size_t call = (size_t)s->countCalls++;
    if (call < s->reportedCounts.size())
        return s->reportedCounts[call];
    return s->reportedCount >= 0 ? s->reportedCount : s->size();
}
IParamValueQueue* changesGetParameterData(IParameterChanges* c, int32 index)
{
    ParameterChanges* s = changesOf(c);
    s->getDataCalls++;
    // Null comes back for an index out of range and also for an entry placed by addNull.
    ParamValueQueue* q = s->entry(index);
    return q ? q->queue() : nullptr;
}
IParamValueQueue* changesAddParameterData(IParameterChanges*, const ParamID*, int32*) { return nullptr; }

const IParameterChangesVtbl changesVtbl = {
    .queryInterface = changesQueryInterface,
    .addRef = changesAddRef,
    .release = changesRelease,
    .getParameterCount = changesGetParameterCount,
    .getParameterData = changesGetParameterData,
    .addParameterData = changesAddParameterData,
};

}  // namespace

ParamValueQueue::ParamValueQueue(ParamID id_, std::vector<ScriptedPoint> points_)
    : id(id_)
    , points(std::move(points_))
    , iface_{{&queueVtbl}, this}
{
}

ParamValueQueue* ParamValueQueue::from(IParamValueQueue* q)
{
    // The cast relies on the interface being the first member of iface_, with the owner set by the
    // constructor.
    return reinterpret_cast<decltype(iface_)*>(q)->owner;
}

ParameterChanges::ParameterChanges()
    : iface_{{&changesVtbl}, this}
{
}

ParameterChanges::~ParameterChanges()
{
    // Entries from addNull are null, which delete accepts.
    for (ParamValueQueue* q : entries_)
        delete q;
}

ParamValueQueue& ParameterChanges::add(ParamID id, std::vector<ScriptedPoint> points)
{
    // Each queue is allocated on its own, so the returned reference and the interface pointers
    // handed out stay valid when entries_ grows.
    entries_.push_back(new ParamValueQueue(id, std::move(points)));
    return *entries_.back();
}

// The null takes up an index like a real queue, so the plug-in meets a missing queue inside the
// list.
void ParameterChanges::addNull() { entries_.push_back(nullptr); }

ParamValueQueue* ParameterChanges::entry(int32 index) const
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= size())
        return nullptr;
    return entries_[(size_t)index];
}

ParameterChanges* ParameterChanges::from(IParameterChanges* c)
{
    return reinterpret_cast<decltype(iface_)*>(c)->owner;
}

}  // namespace testhost
