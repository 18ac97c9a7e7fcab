// SPDX-License-Identifier: MIT
// Scripted parameter changes for one process call: queues with points,
// null queue entries, failing getPoint, any parameter ids.
#pragma once

#include <cstdint>
#include <vector>

#include "vst3.h"

namespace testhost {

struct ScriptedPoint {
    int32 sampleOffset;
    ParamValue value;
};

class ParamValueQueue {
public:
    ParamValueQueue(ParamID id, std::vector<ScriptedPoint> points);
    ParamValueQueue(const ParamValueQueue&) = delete;
    ParamValueQueue& operator=(const ParamValueQueue&) = delete;

    IParamValueQueue* queue() { return &iface_.iface; }
    ParamID id;
    std::vector<ScriptedPoint> points;
    int32 failPoint = -1;        // getPoint of this index returns kResultFalse
    bool failAllPoints = false;  // every getPoint returns kResultFalse
    int32 reportedCount = -1;    // getPointCount answer if >= 0, else points.size()
    int getPointCalls = 0;
    int addRefs = 0, releases = 0;

    static ParamValueQueue* from(IParamValueQueue* q);

private:
    struct {
        IParamValueQueue iface;  // first: the address the plug-in gets
        ParamValueQueue* owner;
    } iface_;
};

class ParameterChanges {
public:
    ParameterChanges();
    ParameterChanges(const ParameterChanges&) = delete;
    ParameterChanges& operator=(const ParameterChanges&) = delete;
    ~ParameterChanges();

    IParameterChanges* changes() { return &iface_.iface; }
    // Appends a queue and returns it for further scripting.
    ParamValueQueue& add(ParamID id, std::vector<ScriptedPoint> points);
    // Appends an entry for which getParameterData returns null.
    void addNull();
    int32 reportedCount = -1;  // getParameterCount answer if >= 0, else entries
    // When given, the answers of the first getParameterCount calls, in turn.
    std::vector<int32> reportedCounts;
    int countCalls = 0;
    int getDataCalls = 0;
    int addRefs = 0, releases = 0;

    // Entry i, or null for a null entry or an index out of range.
    ParamValueQueue* entry(int32 index) const;
    int32 size() const { return (int32)entries_.size(); }

    static ParameterChanges* from(IParameterChanges* c);

private:
    struct {
        IParameterChanges iface;  // first: the address the plug-in gets
        ParameterChanges* owner;
    } iface_;
    std::vector<ParamValueQueue*> entries_;  // null: a null entry
};

}  // namespace testhost
