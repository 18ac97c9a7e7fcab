// SPDX-License-Identifier: MIT
// Small host objects: a component handler and a host context that count
// the references the plug-in takes and gives back.
#pragma once

#include "vst3.h"

namespace testhost {

class ComponentHandler {
public:
    ComponentHandler();
    ComponentHandler(const ComponentHandler&) = delete;
    ComponentHandler& operator=(const ComponentHandler&) = delete;

    IComponentHandler* handler() { return &iface_.iface; }
    uint32 refCount = 1;  // the host's own reference
    int addRefs = 0, releases = 0;
    int beginEdits = 0, performEdits = 0, endEdits = 0, restarts = 0;
    // References the plug-in holds now: addRefs minus releases.
    int held() const { return addRefs - releases; }

    static ComponentHandler* from(IComponentHandler* h);

private:
    struct {
        IComponentHandler iface;  // first: the address the plug-in gets
        ComponentHandler* owner;
    } iface_;
};

// The context passed to initialize: answers FUnknown only.
class HostContext {
public:
    HostContext();
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

    FUnknown* context() { return &iface_.iface; }
    uint32 refCount = 1;
    int addRefs = 0, releases = 0, queries = 0;
    int held() const { return addRefs - releases; }

    static HostContext* from(FUnknown* u);

private:
    struct {
        FUnknown iface;  // first: the address the plug-in gets
        HostContext* owner;
    } iface_;
};

}  // namespace testhost
