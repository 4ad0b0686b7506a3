// Resource modules and resources.
//
// A module file is outside input: every header is checked against the size
// of the file before its entry is believed, so a damaged module is refused
// (11) instead of being read past its end.
#include "vu_resource.h"

#include <string.h>

#include "vu_heap.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_profile.h"

namespace {

// The resources built into the program: a byte count and resources in the
// file format. None are built in.
const uint32_t kBuiltinBlock[1] = {0};

// Carries the open file handle through the reader's untyped ctx, so that VuReadResourceDirectory
// can walk a file or bytes in memory with the same code.
struct FileCtx {
    uint32_t file;
};

// Seeks from the start of the file on every call, so calls may come in any order. A short read is
// not turned into an error here: callers must compare *got with the length they asked for.
uint32_t ReadFromFile(void* ctx, uint32_t offset, void* buffer, uint32_t length, uint32_t* got) {
    FileCtx* f = (FileCtx*)ctx;
    uint32_t pos = 0;
    uint32_t err = VuSetFilePointer(f->file, (int32_t)offset, 0, &pos);
    if (err) return err;
    return VuReadFile(f->file, buffer, length, got);
}

uint32_t OpenForReading(const char* name, uint32_t* file) {
    uint32_t action = 0;
    return VuOpenFile(name, file, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0);
}

// Searches in file order, so the first of two resources with equal type and id wins. Both keys are
// cut to 16 bits, as in the header: id 10007h finds resource 7.
const ResourceEntry* Find(const ResourceModule* m, uint32_t type, uint32_t id) {
    for (uint32_t i = 0; i < m->count; i++) {
        const ResourceHeader& h = m->entries[i].header;
        if (h.type == (uint16_t)type && h.id == (uint16_t)id) return &m->entries[i];
    }
    return nullptr;
}

// The built-in block is walked from header to header; an entry counts only
// when both its markers are FFh.
const uint8_t* FindBuiltin(uint32_t type, uint32_t id, uint32_t* size) {
    uint32_t total = kBuiltinBlock[0];
    const uint8_t* base = (const uint8_t*)(kBuiltinBlock + 1);
    uint32_t p = 0;
    // The test on total comes first because total - 12 is unsigned and would wrap for a block
    // shorter than one header.
    while (total >= 12 && p <= total - 12) {
        ResourceHeader h;
        memcpy(&h, base + p, sizeof h);
        if (h.size > total - p - 12) break;
        if (h.marker1 == 0xFF && h.marker2 == 0xFF && h.type == (uint16_t)type &&
            h.id == (uint16_t)id) {
            *size = h.size;
            return base + p + 12;
        }
        p += 12 + h.size;
    }
    return nullptr;
}

// A module that cannot be opened: its name, cut to the buffer, for the
// caller's message.
uint32_t NotFound(char* errorBuffer, uint32_t errorLength, const char* name) {
    if (errorBuffer && errorLength) {
        // strncpy leaves no terminator when the name fills the buffer, hence the explicit zero in
        // the last byte.
        strncpy(errorBuffer, name, errorLength);
        errorBuffer[errorLength - 1] = 0;
    }
    return VUERR_FILE_NOT_FOUND;
}

}  // namespace

// Walks the headers twice because the entries sit in one allocation whose size depends on their
// number. *module is set only on success, and the caller then owns it. Fewer than 12 bytes left at
// the end stop the walk without an error, so an empty file gives a module with no entries.
uint32_t VuReadResourceDirectory(VuResourceReader reader, void* ctx, uint32_t fileSize,
                                 ResourceModule** module) {
    // First pass: count, checking every header against the file's size.
    uint32_t count = 0;
    for (uint32_t p = 0; fileSize >= 12 && p <= fileSize - 12;) {
        ResourceHeader h;
        uint32_t got = 0;
        if (reader(ctx, p, &h, sizeof h, &got) || got != sizeof h) return VUERR_BAD_FORMAT;
        // Compared by subtraction because a sum could wrap: at p = 0 a size of FFFFFFF8h plus 12
        // would come out as 4 and pass.
        if (h.size > fileSize - p - 12) return VUERR_BAD_FORMAT;
        p += 12 + h.size;
        count++;
    }
    uint32_t bytes = (uint32_t)sizeof(ResourceModule) + count * (uint32_t)sizeof(ResourceEntry);
    ResourceModule* m = (ResourceModule*)VuAlloc(bytes);
    if (!m) return VUERR_NO_MEMORY;
    memset(m, 0, bytes);
    // Second pass: the entries, checked again (the file may have changed).
    uint32_t p = 0;
    for (uint32_t i = 0; i < count; i++) {
        ResourceEntry& e = m->entries[i];
        uint32_t got = 0;
        if (fileSize < 12 || p > fileSize - 12 || reader(ctx, p, &e.header, 12, &got) ||
            got != 12 || e.header.size > fileSize - p - 12) {
            VuFree(m);
            return VUERR_BAD_FORMAT;
        }
        // The offset is that of the data, past the header: 12 for the first resource of a file.
        e.offset = p + 12;
        p += 12 + e.header.size;
    }
    m->count = count;
    *module = m;
    return 0;
}

// Strings follow a two-byte prefix, each behind its own length byte, so reaching an entry means
// stepping over those before it. In the block 0, 0, 3, 'a', 'b', 0, 9, 'x' entry 0 is the three
// bytes at offset 3; entry 1 claims 9 bytes where 1 is left and gives 0. *text points into the
// block and lasts no longer than it does.
int32_t VuStringFromBlock(const uint8_t* block, uint32_t blockSize, uint32_t index,
                          const uint8_t** text, uint32_t* length) {
    if (!block || index > 15 || blockSize < 2) return 0;
    uint32_t p = 2;
    for (uint32_t i = 0;; i++) {
        if (p >= blockSize) return 0;
        uint32_t n = block[p];
        if (n > blockSize - p - 1) return 0;
        if (i == index) {
            *text = block + p + 1;
            *length = n;
            return 1;
        }
        p += 1 + n;
    }
}

uint32_t VuFindBuiltinModule(const char*, ResourceModule**) { return VUERR_NOT_BUILT_IN; }

uint32_t VuLoadResourceModule(char* errorBuffer, uint32_t errorLength, const char* name,
                              ResourceModule** module) {
    if (!name || !module) return VUERR_INVALID_PARAMETER;
    size_t nl = strlen(name);
    // Five bytes are kept for ".RES" and the terminator, so the strcat below cannot overrun
    // fileName; the longest name accepted is 255 bytes.
    if (nl + 5 > 260) return NotFound(errorBuffer, errorLength, name);
    char fileName[260];
    memcpy(fileName, name, nl + 1);
    const char* slash = VuFindLastByte(fileName, '\\');
    const char* leaf = slash ? slash + 1 : fileName;
    // Only the last path component is searched for a dot: one in a directory name must not
    // suppress the extension.
    if (!strchr(leaf, '.')) strcat(fileName, ".RES");

    char opened[260];
    uint32_t file = 0;
    uint32_t err = OpenForReading(fileName, &file);
    if (!err) {
        strcpy(opened, fileName);
    } else {
        char dir[260];
        VuQueryProfileString(VU_USER_PROFILE, "VU_ControlPanel", "ResourcePath", ".", dir,
                             sizeof dir);
        // Directory, separator and name must leave a byte for the terminator. If they don't fit,
        // err still holds the first failure and the name is reported as not found.
        if (strlen(dir) + 1 + strlen(fileName) < sizeof opened) {
            VuJoinPath(opened, dir, fileName);
            err = OpenForReading(opened, &file);
        }
        if (err) return NotFound(errorBuffer, errorLength, name);
    }
    uint32_t size = 0;
    // Moving zero bytes from the end of the file yields its size.
    err = VuSetFilePointer(file, 0, 2, &size);
    ResourceModule* m = nullptr;
    if (!err) {
        FileCtx ctx{file};
        err = VuReadResourceDirectory(ReadFromFile, &ctx, size, &m);
    } else {
        err = VUERR_BAD_FORMAT;
    }
    VuCloseFile(file);
    if (err) return err;
    // The file is closed by now and VuGetResource opens it again through this path, so it should
    // not depend on the current directory. If no full path can be made, the name that opened is
    // kept.
    if (VuMakeFullPath(opened, m->path, sizeof m->path)) {
        strncpy(m->path, opened, sizeof m->path - 1);
        m->path[sizeof m->path - 1] = 0;
    }
    *module = m;
    return 0;
}

// Frees the directory only; blocks from VuGetResource are separate allocations and are released
// with VuFreeResource.
uint32_t VuFreeResourceModule(ResourceModule* module) {
    if (module) VuFree(module);
    return 0;
}

// Answers from the directory read at load time without touching the file. A null module means the
// built-in block.
uint32_t VuQueryResourceSize(ResourceModule* module, uint32_t type, uint32_t id, uint32_t* size) {
    if (!module) {
        if (kBuiltinBlock[0] == 0) return VUERR_INVALID_HANDLE;
        uint32_t n = 0;
        if (!FindBuiltin(type, id, &n)) return VUERR_INVALID_PARAMETER;
        if (size) *size = n;
        return 0;
    }
    const ResourceEntry* e = Find(module, type, id);
    if (!e) return VUERR_INVALID_PARAMETER;
    if (size) *size = e->header.size;
    return 0;
}

// Each call on a loaded module reads the file again into a new block that the caller owns. A
// built-in resource is returned in place instead, inside constant data, and must not be written
// to.
uint32_t VuGetResource(ResourceModule* module, uint32_t type, uint32_t id, void** data) {
    if (!data) return VUERR_INVALID_PARAMETER;
    if (!module) {
        if (kBuiltinBlock[0] == 0) return VUERR_INVALID_HANDLE;
        uint32_t n = 0;
        const uint8_t* p = FindBuiltin(type, id, &n);
        if (!p) return VUERR_INVALID_PARAMETER;
        *data = (void*)p;
        return 0;
    }
    const ResourceEntry* e = Find(module, type, id);
    if (!e) return VUERR_INVALID_PARAMETER;
    uint32_t size = e->header.size;
    // A resource of size zero asks for one byte, so the result does not hang on how VuAlloc treats
    // an empty request.
    uint8_t* block = (uint8_t*)VuAlloc(size ? size : 1);
    if (!block) return VUERR_INVALID_PARAMETER;
    uint32_t file = 0;
    if (OpenForReading(module->path, &file)) {
        VuFree(block);
        return VUERR_INVALID_PARAMETER;
    }
    uint32_t got = 0, pos = 0;
    uint32_t err = VuSetFilePointer(file, (int32_t)e->offset, 0, &pos);
    if (!err) err = VuReadFile(file, block, size, &got);
    VuCloseFile(file);
    // The file may have been replaced since the module was loaded: a short
    // read means the data is not there.
    if (err || got != size) {
        VuFree(block);
        return VUERR_BAD_FORMAT;
    }
    *data = block;
    return 0;
}

void VuFreeResource(void* data) {
    if (!data) return;
    const uint8_t* p = (const uint8_t*)data;
    const uint8_t* b = (const uint8_t*)kBuiltinBlock;
    // Built-in resources are recognised by address, since they were never allocated and must not
    // reach VuFree.
    if (p >= b && p < b + sizeof kBuiltinBlock + kBuiltinBlock[0]) return;
    VuFree(data);
}

// Returns the length without the terminator. 0 stands for an empty string as well as for a
// failure; on failure the buffer is left as it was.
int16_t VuLoadString(AnchorBlock*, ResourceModule* module, uint32_t id, uint32_t size,
                     char* buffer) {
    if (size == 0 || !buffer) return 0;
    // Blocks hold 16 strings and are numbered from 1: string 300 is entry 12 of block 19.
    uint32_t blockId = id / 16 + 1;
    uint32_t blockSize = 0;
    void* block = nullptr;
    if (VuQueryResourceSize(module, VU_RT_STRING, blockId, &blockSize) ||
        VuGetResource(module, VU_RT_STRING, blockId, &block))
        return 0;
    const uint8_t* text = nullptr;
    uint32_t n = 0;
    if (!VuStringFromBlock((const uint8_t*)block, blockSize, id % 16, &text, &n)) {
        VuFreeResource(block);
        return 0;
    }
    int32_t copied = 0;
    // One byte is held back for the terminator. With a size of 1 nothing is copied and the buffer
    // becomes an empty string.
    if (size > 1 && n > 0)
        copied = n <= size - 1 ? (memcpy(buffer, text, n), (int32_t)n)
                               : VuCopyWholeChars(0, (const char*)text, (int32_t)n, buffer,
                                                  (int32_t)size - 1);
    int32_t result;
    // A stored string may bring its own final zero, counted in its length: "zero" is stored as 5
    // bytes and returns 4. A string that was cut, or stored without the zero, gets one here.
    if (copied > 0 && buffer[copied - 1] == 0) {
        result = copied - 1;
    } else {
        buffer[copied] = 0;
        result = copied;
    }
    // Released only now because text points into this block.
    VuFreeResource(block);
    return (int16_t)result;
}
