// SPDX-License-Identifier: MIT
// The Mach-O loader: header and load commands, mapping, the rebase and
// bind opcode streams, the export trie and the symbol table.
#include "macho_image.h"

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "macho_host.h"
#include "macho_universal.h"

namespace testhost {

namespace {

constexpr uint32_t mhMagic64 = 0xFEEDFACF;
constexpr uint32_t mhBundle = 8;

constexpr uint32_t lcSegment64 = 0x19;
constexpr uint32_t lcSymtab = 0x2;
constexpr uint32_t lcDysymtab = 0xB;
constexpr uint32_t lcLoadDylib = 0xC;
constexpr uint32_t lcUuid = 0x1B;
constexpr uint32_t lcCodeSignature = 0x1D;
constexpr uint32_t lcDyldInfo = 0x22;
constexpr uint32_t lcDyldInfoOnly = 0x80000022;
constexpr uint32_t lcVersionMinMacosx = 0x24;
constexpr uint32_t lcFunctionStarts = 0x26;
constexpr uint32_t lcDataInCode = 0x29;
constexpr uint32_t lcSourceVersion = 0x2A;
constexpr uint32_t lcBuildVersion = 0x32;

constexpr uint8_t sectionTypeMask = 0xFF;
constexpr uint8_t modInitFuncPointers = 0x9;
constexpr uint8_t modTermFuncPointers = 0xA;
constexpr uint8_t initFuncOffsets = 0x16;

const char libSystem[] = "/usr/lib/libSystem.B.dylib";

struct Segment {
    std::string name;
    uint64_t vmaddr, vmsize, fileoff, filesize;
    uint32_t initprot;
};

struct Span {
    uint32_t offset = 0, size = 0;
};

std::string hex(uint64_t v)
{
    char text[24];
    snprintf(text, sizeof text, "0x%llx", (unsigned long long)v);
    return text;
}

uint32_t read32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint64_t read64(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// A bounded byte stream with the ULEB128/SLEB128 reads of the opcode
// streams and the export trie; any read past the end sets failed.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool failed = false;

    bool atEnd() const { return p >= end; }
    uint8_t byte()
    {
        if (p >= end) {
            failed = true;
            return 0;
        }
        return *p++;
    }
    uint64_t uleb()
    {
        uint64_t v = 0;
        for (unsigned shift = 0;; shift += 7) {
            uint8_t b = byte();
            if (failed || shift > 63) {
                failed = true;
                return 0;
            }
            v |= (uint64_t)(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
    }
    int64_t sleb()
    {
        int64_t v = 0;
        unsigned shift = 0;
        uint8_t b;
        do {
            b = byte();
            if (failed || shift > 63) {
                failed = true;
                return 0;
            }
            v |= (int64_t)(b & 0x7F) << shift;
            shift += 7;
        } while (b & 0x80);
        if (shift < 64 && (b & 0x40))
            v |= -((int64_t)1 << shift);
        return v;
    }
    const char* cstring()
    {
        const uint8_t* start = p;
        while (p < end && *p)
            p++;
        if (p >= end) {
            failed = true;
            return nullptr;
        }
        p++;
        return (const char*)start;
    }
};

}  // namespace

struct MachOImage {
    std::string path;
    std::vector<uint8_t> file;
    std::vector<Segment> segments;
    Span rebase, bind, weakBind, lazyBind, exports;
    uint32_t symoff = 0, nsyms = 0, stroff = 0, strsize = 0;
    bool haveDyldInfo = false, haveSymtab = false;
    std::vector<uint64_t> initializers, terminators;  // offsets into the image of the pointer arrays' entries

    uint8_t* base = nullptr;  // where the lowest segment lies
    size_t mappedSize = 0;
    uint64_t lowest = 0;         // lowest vmaddr
    uint64_t headerAddress = 0;  // vmaddr of the segment that holds the header (file offset 0)
};

namespace {

// The images loaded now, for the loader's own dladdr.
std::mutex imagesLock;
std::vector<MachOImage*> images;

// What the loader itself stands in for: the stack protector's guard, the
// zeroing routine a Darwin compiler calls, and dladdr for in-image addresses.
uintptr_t stackGuard = 0x2F8A61C05BD93E47u;

void loaderBzero(void* p, size_t n) { memset(p, 0, n); }

int loaderDladdr(const void* address, Dl_info* info)
{
    {
        std::lock_guard<std::mutex> hold(imagesLock);
        for (MachOImage* image : images) {
            const uint8_t* a = (const uint8_t*)address;
            if (a >= image->base && a < image->base + image->mappedSize) {
                info->dli_fname = image->path.c_str();
                info->dli_fbase = image->base + (image->headerAddress - image->lowest);
                info->dli_sname = nullptr;
                info->dli_saddr = nullptr;
                return 1;
            }
        }
    }
    return dladdr(address, info);
}

// Every lazy pointer is bound at load, so the stub helper never runs; if
// it does, the image is not what this loader made of it.
void loaderStubBinder()
{
    fputs("Mach-O loader: dyld_stub_binder called, though every lazy import was bound at load\n", stderr);
    abort();
}

bool fail(std::string* error, const std::string& path, const std::string& what)
{
    if (error)
        *error = path + ": " + what;
    return false;
}

const char* fileKind(const std::vector<uint8_t>& f)
{
    if (f.size() >= 4 &&
        memcmp(f.data(),
               "\x7F"
               "ELF",
               4) == 0)
        return "an ELF file (a Linux shared object or program), not a Mach-O bundle";
    if (f.size() >= 2 && f[0] == 'M' && f[1] == 'Z')
        return "a PE file (a Windows DLL or program), not a Mach-O bundle";
    if (f.size() >= 4 && read32(f.data()) == 0xFEEDFACE)
        return "a 32-bit Mach-O file, not a 64-bit bundle";
    return nullptr;
}

bool spanInFile(const MachOImage& m, uint64_t offset, uint64_t size)
{
    return offset <= m.file.size() && size <= m.file.size() - offset;
}

bool parseSegment(MachOImage& m, const uint8_t* c, uint32_t size, std::string* error)
{
    if (size < 72)
        return fail(error, m.path, "LC_SEGMENT_64 command too short");
    Segment s;
    char name[17] = {};
    memcpy(name, c + 8, 16);
    s.name = name;
    s.vmaddr = read64(c + 24);
    s.vmsize = read64(c + 32);
    s.fileoff = read64(c + 40);
    s.filesize = read64(c + 48);
    s.initprot = read32(c + 60);
    uint32_t nsects = read32(c + 64);
    if (s.filesize > s.vmsize || !spanInFile(m, s.fileoff, s.filesize))
        return fail(error, m.path, "segment " + s.name + " lies beyond the end of the file (truncated?)");
    if (s.vmaddr + s.vmsize < s.vmaddr)
        return fail(error, m.path, "segment " + s.name + " wraps the address space");
    if ((uint64_t)nsects * 80 > size - 72)
        return fail(error, m.path, "segment " + s.name + " has more sections than its command holds");
    for (uint32_t i = 0; i < nsects; i++) {
        const uint8_t* sect = c + 72 + i * 80;
        uint64_t addr = read64(sect + 32), sectSize = read64(sect + 40);
        uint8_t type = (uint8_t)(read32(sect + 64) & sectionTypeMask);
        if (type == initFuncOffsets)
            return fail(error, m.path, "initializer offsets (S_INIT_FUNC_OFFSETS) are not handled");
        if (type != modInitFuncPointers && type != modTermFuncPointers)
            continue;
        if (addr < s.vmaddr || sectSize > s.vmsize || addr - s.vmaddr > s.vmsize - sectSize || sectSize % 8)
            return fail(error, m.path, "an initializer section lies outside its segment");
        auto& list = type == modInitFuncPointers ? m.initializers : m.terminators;
        for (uint64_t at = 0; at < sectSize; at += 8)
            list.push_back(addr + at);
    }
    m.segments.push_back(s);
    return true;
}

bool parseDylib(MachOImage& m, const uint8_t* c, uint32_t size, std::string* error)
{
    uint32_t nameOffset = size >= 24 ? read32(c + 8) : 0;
    if (nameOffset < 24 || nameOffset >= size)
        return fail(error, m.path, "LC_LOAD_DYLIB command is malformed");
    std::string name((const char*)c + nameOffset, strnlen((const char*)c + nameOffset, size - nameOffset));
    if (name != libSystem)
        return fail(error, m.path, "loads " + name + "; this loader stands in for " + libSystem + " only");
    return true;
}

// The header: a 64-bit bundle for the processor this loader runs on, its
// load commands inside the file.
bool parseHeader(MachOImage& m, uint32_t* ncmds, uint32_t* sizeofcmds, std::string* error)
{
    const std::vector<uint8_t>& f = m.file;
    if (f.size() < 32) {
        if (const char* kind = fileKind(f))
            return fail(error, m.path, kind);
        return fail(error, m.path,
                    "file of " + std::to_string(f.size()) +
                        " bytes is too short for a Mach-O header (truncated?)");
    }
    uint32_t magic = read32(f.data()), cpu = read32(f.data() + 4), subtype = read32(f.data() + 8),
             type = read32(f.data() + 12);
    if (magic != mhMagic64) {
        const char* kind = fileKind(f);
        return fail(error, m.path, kind ? kind : "not a Mach-O file (magic " + hex(magic) + ")");
    }
    if (!machoRunsOn(cpu, subtype, machoHostCpu))
        return fail(error, m.path,
                    "Mach-O for CPU type " + hex(cpu) + " (" + machoCpuName(cpu, subtype) + "), not " +
                        machoCpuName(machoHostCpu) + ", the processor this loader runs on");
    if (type != mhBundle)
        return fail(error, m.path, "Mach-O file type " + std::to_string(type) + ", not a bundle (8)");
    *ncmds = read32(f.data() + 16), *sizeofcmds = read32(f.data() + 20);
    if (!spanInFile(m, 32, *sizeofcmds))
        return fail(error, m.path, "load commands run past the end of the file (truncated?)");
    return true;
}

bool parseDyldInfo(MachOImage& m, const uint8_t* c, uint32_t size, std::string* error)
{
    if (size < 48)
        return fail(error, m.path, "LC_DYLD_INFO command too short");
    m.rebase = {read32(c + 8), read32(c + 12)};
    m.bind = {read32(c + 16), read32(c + 20)};
    m.weakBind = {read32(c + 24), read32(c + 28)};
    m.lazyBind = {read32(c + 32), read32(c + 36)};
    m.exports = {read32(c + 40), read32(c + 44)};
    for (const Span& s : {m.rebase, m.bind, m.weakBind, m.lazyBind, m.exports})
        if (!spanInFile(m, s.offset, s.size))
            return fail(error, m.path, "dyld information lies beyond the end of the file (truncated?)");
    m.haveDyldInfo = true;
    return true;
}

bool parseSymtab(MachOImage& m, const uint8_t* c, uint32_t size, std::string* error)
{
    if (size < 24)
        return fail(error, m.path, "LC_SYMTAB command too short");
    m.symoff = read32(c + 8), m.nsyms = read32(c + 12), m.stroff = read32(c + 16), m.strsize = read32(c + 20);
    if (!spanInFile(m, m.symoff, (uint64_t)m.nsyms * 16) || !spanInFile(m, m.stroff, m.strsize))
        return fail(error, m.path, "symbol table lies beyond the end of the file (truncated?)");
    m.haveSymtab = true;
    return true;
}

bool parseCommand(MachOImage& m, uint32_t cmd, const uint8_t* c, uint32_t size, std::string* error)
{
    switch (cmd) {
    case lcSegment64: return parseSegment(m, c, size, error);
    case lcLoadDylib: return parseDylib(m, c, size, error);
    case lcDyldInfo:
    case lcDyldInfoOnly: return parseDyldInfo(m, c, size, error);
    case lcSymtab: return parseSymtab(m, c, size, error);
    // Facts for other tools; nothing to do at load.
    case lcDysymtab:
    case lcUuid:
    case lcCodeSignature:
    case lcVersionMinMacosx:
    case lcFunctionStarts:
    case lcDataInCode:
    case lcSourceVersion:
    case lcBuildVersion: return true;
    default: return fail(error, m.path, "load command " + hex(cmd) + " is not handled by this loader");
    }
}

bool parseCommands(MachOImage& m, std::string* error)
{
    uint32_t ncmds = 0, sizeofcmds = 0;
    if (!parseHeader(m, &ncmds, &sizeofcmds, error))
        return false;
    const uint8_t* c = m.file.data() + 32;
    const uint8_t* end = c + sizeofcmds;
    for (uint32_t i = 0; i < ncmds; i++) {
        if (end - c < 8)
            return fail(error, m.path, "load command " + std::to_string(i) + " runs past the commands' size");
        uint32_t cmd = read32(c), size = read32(c + 4);
        if (size < 8 || size % 8 || size > (uint64_t)(end - c))
            return fail(error, m.path,
                        "load command " + std::to_string(i) + " has a bad size " + std::to_string(size));
        if (!parseCommand(m, cmd, c, size, error))
            return false;
        c += size;
    }
    if (m.segments.empty())
        return fail(error, m.path, "no segments");
    if (!m.haveDyldInfo)
        return fail(error, m.path, "no LC_DYLD_INFO_ONLY (rebase, bind and export information)");
    return true;
}

// The image is mapped whole, on a boundary of its own pages (16 KiB on
// arm64), as macOS places it: whatever the linker laid out within a page
// stays where it was.
bool mapSegments(MachOImage& m, std::string* error)
{
    const uint64_t hostPage = (uint64_t)sysconf(_SC_PAGESIZE), page = machoImagePage;
    if (page % hostPage)
        return fail(error, m.path,
                    "this system's pages (" + std::to_string(hostPage / 1024) + " KiB) are larger than " +
                        machoCpuName(machoHostCpu) + " images' (" + std::to_string(page / 1024) +
                        " KiB): their segments cannot be protected one by one");
    uint64_t low = UINT64_MAX, high = 0;
    bool headerFound = false;
    for (const Segment& s : m.segments) {
        if (s.vmaddr % page)
            return fail(error, m.path,
                        "segment " + s.name + " is not aligned to the " + std::to_string(page / 1024) +
                            " KiB pages of " + machoCpuName(machoHostCpu) + " images");
        low = s.vmaddr < low ? s.vmaddr : low;
        high = s.vmaddr + s.vmsize > high ? s.vmaddr + s.vmsize : high;
        if (s.fileoff == 0 && s.filesize > 0) {
            m.headerAddress = s.vmaddr;
            headerFound = true;
        }
    }
    if (!headerFound)
        return fail(error, m.path, "no segment maps the Mach-O header");
    if (high - low > ((uint64_t)1 << 32))
        return fail(error, m.path, "segments span more than 4 GiB");
    m.lowest = low;
    m.mappedSize = (size_t)((high - low + page - 1) / page * page);
    // Reserved one image page larger, and trimmed to an aligned start.
    const size_t reserved = m.mappedSize + (size_t)page;
    void* p = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return fail(error, m.path, "cannot reserve " + std::to_string(reserved) + " bytes");
    uint8_t* start = (uint8_t*)p;
    uint8_t* aligned = (uint8_t*)(((uintptr_t)start + page - 1) / page * page);
    if (aligned > start)
        munmap(start, (size_t)(aligned - start));
    if (start + reserved > aligned + m.mappedSize)
        munmap(aligned + m.mappedSize, (size_t)(start + reserved - (aligned + m.mappedSize)));
    m.base = aligned;
    // The anonymous mapping is zero: what lies beyond a segment's file size stays so.
    for (const Segment& s : m.segments)
        memcpy(m.base + (s.vmaddr - low), m.file.data() + s.fileoff, s.filesize);
    return true;
}

// An address given as segment index and offset, checked to hold a pointer.
bool pointerSlot(const MachOImage& m, uint64_t segment, uint64_t offset, uint64_t** slot)
{
    if (segment >= m.segments.size())
        return false;
    const Segment& s = m.segments[segment];
    if (offset > s.vmsize || s.vmsize - offset < 8)
        return false;
    *slot = (uint64_t*)(m.base + (s.vmaddr - m.lowest) + offset);
    return true;
}

// Where the rebase stream stands, and the one thing it does: add the
// slide to the pointer at the current place, then step past it.
struct RebaseWalk {
    MachOImage& m;
    std::string* error;
    uint64_t slide;
    uint64_t segment = 0, offset = 0;
    bool segmentSet = false;

    bool rebaseAt()
    {
        uint64_t* slot;
        if (!segmentSet || !pointerSlot(m, segment, offset, &slot))
            return fail(error, m.path, "a rebase lies outside its segment");
        *slot += slide;
        offset += 8;
        return true;
    }
    // n rebases, each followed by skip more bytes; stops where the stream failed.
    bool repeat(uint64_t n, uint64_t skip, const Reader& r)
    {
        for (uint64_t i = 0; i < n && !r.failed; i++) {
            if (!rebaseAt())
                return false;
            offset += skip;
        }
        return true;
    }
};

// The opcodes that rebase (DO_REBASE_*), 0x50 to 0x80.
bool doRebases(RebaseWalk& w, Reader& r, uint8_t op, uint8_t imm)
{
    switch (op) {
    case 0x50: return w.repeat(imm, 0, r);  // DO_REBASE_IMM_TIMES
    case 0x60: {                            // DO_REBASE_ULEB_TIMES
        uint64_t n = r.uleb();
        return w.repeat(n, 0, r);
    }
    case 0x70:  // DO_REBASE_ADD_ADDR_ULEB
        if (!w.rebaseAt())
            return false;
        w.offset += r.uleb();
        return true;
    default: {  // 0x80, DO_REBASE_ULEB_TIMES_SKIPPING_ULEB
        uint64_t n = r.uleb(), skip = r.uleb();
        return w.repeat(n, skip, r);
    }
    }
}

bool applyRebases(MachOImage& m, std::string* error)
{
    Reader r{m.file.data() + m.rebase.offset, m.file.data() + m.rebase.offset + m.rebase.size};
    RebaseWalk w{.m = m, .error = error, .slide = (uint64_t)(uintptr_t)m.base - m.lowest};
    while (!r.atEnd()) {
        uint8_t b = r.byte();
        uint8_t op = b & 0xF0, imm = b & 0x0F;
        switch (op) {
        case 0x00: return true;  // REBASE_OPCODE_DONE
        case 0x10:               // SET_TYPE_IMM
            if (imm != 1)
                return fail(error, m.path,
                            "rebase type " + std::to_string(imm) + " is not handled (pointers only)");
            break;
        case 0x20:  // SET_SEGMENT_AND_OFFSET_ULEB
            w.segment = imm, w.offset = r.uleb(), w.segmentSet = true;
            break;
        case 0x30: w.offset += r.uleb(); break;    // ADD_ADDR_ULEB
        case 0x40: w.offset += imm * 8ull; break;  // ADD_ADDR_IMM_SCALED
        case 0x50:
        case 0x60:
        case 0x70:
        case 0x80:
            if (!doRebases(w, r, op, imm))
                return false;
            break;
        default: return fail(error, m.path, "rebase opcode " + hex(b) + " is not handled by this loader");
        }
        if (r.failed)
            return fail(error, m.path, "the rebase stream ends inside an opcode");
    }
    return true;
}

// The address an import is bound to: the caller's overrides, the loader's
// own stand-ins, then the Linux C library's function of the same name.
void* resolveImport(const char* name, const MachOImportOverride* overrides, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (strcmp(overrides[i].name, name) == 0)
            return overrides[i].address;
    if (strcmp(name, "dyld_stub_binder") == 0)
        return (void*)&loaderStubBinder;
    if (name[0] != '_')
        return nullptr;
    const char* plain = name + 1;
    if (strcmp(plain, "__stack_chk_guard") == 0)
        return &stackGuard;
    if (strcmp(plain, "__bzero") == 0 || strcmp(plain, "bzero") == 0)
        return (void*)&loaderBzero;
    if (strcmp(plain, "dladdr") == 0)
        return (void*)&loaderDladdr;
    if (void* shim = machoConventionShim(plain))
        return shim;
    return dlsym(RTLD_DEFAULT, plain);
}

// Where a bind stream stands: the place of the next pointer and the
// import it gets, as the stream's opcodes set them.
struct BindWalk {
    MachOImage& m;
    std::string* error;
    const char* what;  // "bind" or "lazy bind", for the messages
    const MachOImportOverride* overrides;
    size_t count;
    uint64_t segment = 0, offset = 0;
    bool segmentSet = false;
    int64_t ordinal = 0, addend = 0;
    const char* symbol = nullptr;
    bool weakImport = false;

    bool bindAt()
    {
        uint64_t* slot;
        if (!symbol)
            return fail(error, m.path, std::string(what) + ": a bind without a symbol");
        if (!segmentSet || !pointerSlot(m, segment, offset, &slot))
            return fail(error, m.path,
                        std::string(what) + ": the bind of " + symbol + " lies outside its segment");
        // Ordinal 1 is the one library loaded; -2 (flat lookup) finds the same.
        if (ordinal != 1 && ordinal != -2)
            return fail(error, m.path,
                        std::string("import ") + symbol + " names library ordinal " +
                            std::to_string(ordinal) + ", which this loader does not bind");
        void* address = resolveImport(symbol, overrides, count);
        if (!address && !weakImport)
            return fail(error, m.path,
                        std::string("import ") + symbol + " cannot be bound: no such function here");
        *slot = (uint64_t)(uintptr_t)address + (uint64_t)addend;
        offset += 8;
        return true;
    }
};

// The opcodes that set what the next bind writes, 0x10 to 0x80.
bool setBindField(BindWalk& w, Reader& r, uint8_t op, uint8_t imm)
{
    switch (op) {
    case 0x10: w.ordinal = imm; break;                             // SET_DYLIB_ORDINAL_IMM
    case 0x20: w.ordinal = (int64_t)r.uleb(); break;               // SET_DYLIB_ORDINAL_ULEB
    case 0x30: w.ordinal = imm ? (int8_t)(0xF0 | imm) : 0; break;  // SET_DYLIB_SPECIAL_IMM
    case 0x40:                                                     // SET_SYMBOL_TRAILING_FLAGS_IMM
        w.symbol = r.cstring();
        w.weakImport = imm & 0x1;
        break;
    case 0x50:  // SET_TYPE_IMM
        if (imm != 1)
            return fail(w.error, w.m.path,
                        std::string(w.what) + ": bind type " + std::to_string(imm) +
                            " is not handled (pointers only)");
        break;
    case 0x60: w.addend = r.sleb(); break;  // SET_ADDEND_SLEB
    case 0x70:
        w.segment = imm, w.offset = r.uleb(), w.segmentSet = true;
        break;                             // SET_SEGMENT_AND_OFFSET_ULEB
    default: w.offset += r.uleb(); break;  // 0x80, ADD_ADDR_ULEB
    }
    return true;
}

// The opcodes that bind (DO_BIND_*), 0x90 to 0xC0.
bool doBinds(BindWalk& w, Reader& r, uint8_t op, uint8_t imm)
{
    switch (op) {
    case 0x90: return w.bindAt();  // DO_BIND
    case 0xA0:                     // DO_BIND_ADD_ADDR_ULEB
        if (!w.bindAt())
            return false;
        w.offset += r.uleb();
        return true;
    case 0xB0:  // DO_BIND_ADD_ADDR_IMM_SCALED
        if (!w.bindAt())
            return false;
        w.offset += imm * 8ull;
        return true;
    default: {  // 0xC0, DO_BIND_ULEB_TIMES_SKIPPING_ULEB
        uint64_t n = r.uleb(), skip = r.uleb();
        for (uint64_t i = 0; i < n && !r.failed; i++) {
            if (!w.bindAt())
                return false;
            w.offset += skip;
        }
        return true;
    }
    }
}

// One bind stream (lazy or not); every entry is bound now.
bool applyBinds(MachOImage& m, const Span& span, bool lazy, const MachOImportOverride* overrides,
                size_t count, std::string* error)
{
    BindWalk w{
        .m = m, .error = error, .what = lazy ? "lazy bind" : "bind", .overrides = overrides, .count = count};
    Reader r{m.file.data() + span.offset, m.file.data() + span.offset + span.size};
    while (!r.atEnd()) {
        uint8_t b = r.byte();
        uint8_t op = b & 0xF0, imm = b & 0x0F;
        bool ok = true;
        if (op == 0x00) {  // BIND_OPCODE_DONE; in the lazy stream it ends one entry
            if (!lazy)
                return true;
        } else if (op <= 0x80) {
            ok = setBindField(w, r, op, imm);
        } else if (op <= 0xC0) {
            ok = doBinds(w, r, op, imm);
        } else {
            return fail(error, m.path,
                        std::string(w.what) + ": bind opcode " + hex(b) + " is not handled by this loader");
        }
        if (!ok)
            return false;
        if (r.failed)
            return fail(error, m.path, std::string(w.what) + ": the stream ends inside an opcode");
    }
    return true;
}

// The code was written through the data cache: on Arm the instruction
// cache does not see it until flushed (a no-op on x86-64).
bool protectSegments(MachOImage& m, std::string* error)
{
    const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
    for (const Segment& s : m.segments) {
        size_t length = (size_t)((s.vmsize + page - 1) / page * page);
        if (!length)
            continue;
        int prot = (s.initprot & 1 ? PROT_READ : 0) | (s.initprot & 2 ? PROT_WRITE : 0) |
            (s.initprot & 4 ? PROT_EXEC : 0);
        char* start = (char*)m.base + (s.vmaddr - m.lowest);
        if (mprotect(start, length, prot) != 0)
            return fail(error, m.path, "cannot set the protection of segment " + s.name);
        if (prot & PROT_EXEC)
            __builtin___clear_cache(start, start + s.vmsize);
    }
    return true;
}

bool runFunctionList(const MachOImage& m, const std::vector<uint64_t>& list, std::string* error)
{
    for (uint64_t at : list) {
        uint64_t target = read64(m.base + (at - m.lowest));
        const uint8_t* fn = (const uint8_t*)(uintptr_t)target;
        if (fn < m.base || fn >= m.base + m.mappedSize)
            return fail(error, m.path, "an initializer points outside the image");
        reinterpret_cast<void (*)()>((uintptr_t)target)();
    }
    return true;
}

void unmap(MachOImage* m)
{
    if (m->base)
        munmap(m->base, m->mappedSize);
    delete m;
}

}  // namespace

MachOImage* machoLoad(const std::string& path, std::string* error, const MachOImportOverride* overrides,
                      size_t overrideCount)
{
    auto* m = new MachOImage;
    m->path = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, path, "cannot open the file");
        delete m;
        return nullptr;
    }
    m->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::string sliceError;
    if (machoIsUniversal(m->file) && !machoTakeSlice(m->file, machoHostCpu, &sliceError)) {
        fail(error, path, sliceError);
        delete m;
        return nullptr;
    }
    bool ok = parseCommands(*m, error) && mapSegments(*m, error) && applyRebases(*m, error) &&
        applyBinds(*m, m->bind, false, overrides, overrideCount, error) &&
        applyBinds(*m, m->lazyBind, true, overrides, overrideCount, error) && protectSegments(*m, error);
    if (!ok) {
        unmap(m);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(imagesLock);
        images.push_back(m);
    }
    if (!runFunctionList(*m, m->initializers, error)) {
        machoUnload(m);
        return nullptr;
    }
    return m;
}

void* machoExport(const MachOImage* m, const char* name)
{
    if (!m || !name || m->exports.size == 0)
        return nullptr;
    const uint8_t* trie = m->file.data() + m->exports.offset;
    const uint8_t* end = trie + m->exports.size;
    Reader r{trie, end};
    const char* rest = name;
    // Each step moves to a later node; a malformed trie cannot loop.
    for (unsigned steps = 0; steps < 4096; steps++) {
        const uint8_t* node = r.p;
        uint64_t terminalSize = r.uleb();
        if (r.failed || terminalSize > (uint64_t)(end - r.p))
            return nullptr;
        if (*rest == 0) {
            if (terminalSize == 0)
                return nullptr;
            Reader t{r.p, r.p + terminalSize};
            uint64_t flags = t.uleb(), offset = t.uleb();
            // Regular symbols only: no re-exports, resolvers or thread-locals.
            if (t.failed || flags != 0 || offset >= m->mappedSize)
                return nullptr;
            return m->base + (m->headerAddress - m->lowest) + offset;
        }
        r.p += terminalSize;
        uint8_t children = r.byte();
        const uint8_t* next = nullptr;
        for (unsigned i = 0; i < children && !r.failed; i++) {
            const char* label = r.cstring();
            uint64_t childOffset = r.uleb();
            if (r.failed)
                return nullptr;
            size_t n = strlen(label);
            if (!next && n > 0 && strncmp(rest, label, n) == 0) {
                if (childOffset >= m->exports.size || trie + childOffset <= node)
                    return nullptr;
                next = trie + childOffset;
                rest += n;
            }
        }
        if (!next)
            return nullptr;
        r.p = next;
    }
    return nullptr;
}

void* machoSymbol(const MachOImage* m, const char* name)
{
    if (!m || !name || !m->haveSymtab)
        return nullptr;
    const uint8_t* syms = m->file.data() + m->symoff;
    const char* strings = (const char*)m->file.data() + m->stroff;
    const size_t n = strlen(name);
    for (uint32_t i = 0; i < m->nsyms; i++) {
        const uint8_t* s = syms + i * 16ull;
        uint32_t strx = read32(s);
        uint8_t type = s[4];
        uint64_t value = read64(s + 8);
        // Defined in a section (N_SECT), not a debugging entry (N_STAB).
        if ((type & 0xE0) || (type & 0x0E) != 0x0E || strx >= m->strsize)
            continue;
        if (strnlen(strings + strx, m->strsize - strx) != n || memcmp(strings + strx, name, n) != 0)
            continue;
        if (value < m->lowest || value - m->lowest >= m->mappedSize)
            return nullptr;
        return m->base + (value - m->lowest);
    }
    return nullptr;
}

const std::string& machoPath(const MachOImage* image) { return image->path; }

void machoUnload(MachOImage* m)
{
    if (!m)
        return;
    runFunctionList(*m, m->terminators, nullptr);
    {
        std::lock_guard<std::mutex> hold(imagesLock);
        for (size_t i = 0; i < images.size(); i++)
            if (images[i] == m) {
                images.erase(images.begin() + (long)i);
                break;
            }
    }
    unmap(m);
}

}  // namespace testhost
