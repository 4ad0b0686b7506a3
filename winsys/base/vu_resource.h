// Resource modules (".RES" files) and resources: the module directory read at
// load time, resources read from the file on request, and string tables.
#pragma once
#include <stdint.h>

#include "vu_types.h"

// Resource types (one numbering for the whole suite).
enum : uint32_t {
    VU_RT_POINTER = 1,
    VU_RT_BITMAP = 2,
    VU_RT_MENU = 3,
    VU_RT_DIALOG = 4,
    VU_RT_STRING = 5,
    VU_RT_FONTDIR = 6,
    VU_RT_FONT = 7,
    VU_RT_ACCELTABLE = 8,
    VU_RT_DATA = 9,
};

#pragma pack(push, 1)
// The 12-byte header in front of every resource of a file.
struct ResourceHeader {
    uint8_t marker1;  // FFh
    uint16_t type;
    uint8_t marker2;  // FFh
    uint16_t id;
    uint16_t flags;
    uint32_t size;
};

struct ResourceEntry {
    ResourceHeader header;
    uint32_t offset;  // file offset of the data
};

struct ResourceModule {
    char path[260];  // full path of the file that was opened
    uint32_t count;
    ResourceEntry entries[];
};
#pragma pack(pop)
static_assert(sizeof(ResourceHeader) == 12, "resource headers are 12 bytes");

uint32_t VuFindBuiltinModule(const char* name, ResourceModule** module);
uint32_t VuLoadResourceModule(char* errorBuffer, uint32_t errorLength, const char* name,
                              ResourceModule** module);
uint32_t VuFreeResourceModule(ResourceModule* module);
uint32_t VuQueryResourceSize(ResourceModule* module, uint32_t type, uint32_t id, uint32_t* size);
uint32_t VuGetResource(ResourceModule* module, uint32_t type, uint32_t id, void** data);
void VuFreeResource(void* data);
int16_t VuLoadString(AnchorBlock* anchor, ResourceModule* module, uint32_t id, uint32_t size,
                     char* buffer);

// Pieces of the loaders that work on bytes already read (and are tested so).
// A resource directory from a reader of the module's bytes: 0, 8 (no
// memory) or 11 (a header whose size runs past the end of the file).
typedef uint32_t (*VuResourceReader)(void* ctx, uint32_t offset, void* buffer, uint32_t length,
                                     uint32_t* got);
uint32_t VuReadResourceDirectory(VuResourceReader reader, void* ctx, uint32_t fileSize,
                                 ResourceModule** module);
// Entry index of a string table block (16 strings): its text and length in
// *text and *length; 0 when the block is damaged.
int32_t VuStringFromBlock(const uint8_t* block, uint32_t blockSize, uint32_t index,
                          const uint8_t** text, uint32_t* length);
