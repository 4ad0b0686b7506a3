// The mail client: the store of message files and the index of the box
// shown, POP3 retrieval, SMTP sending with MIME composition, MIME reading
// with the mail codecs, the mail: pages and their form actions, and the
// address book with archive and export. Every page is generated HTML that
// the document engine shows like a fetched one.
#pragma once
#include <stdint.h>

#include <pc/dosrt.h>

#include "br_file.h"
#include "br_url.h"
#include "vu_types.h"

struct Frame;
struct ControlElement;

// Sizes of the buffers the calls below fill.
enum : int32_t {
    MAIL_PATH_SIZE = 300,        // a path inside the mail folder
    MAIL_HOST_SIZE = 256,        // a server's host name
    MAIL_BOUNDARY_SIZE = 35,     // "--" and 32 digits, NUL
    MAIL_TYPE_SIZE = 32,         // an attachment's content type
    MAIL_DISPOSITION_SIZE = 12,  // "attachment" or "inline"
    MAIL_NAME_SIZE = 256,        // an attachment's file name
    MAIL_SMTP_REPLY = 4096,      // the SMTP reply buffer
    MAIL_POP3_REPLY = 512,       // the POP3 reply buffer
    MAIL_ADDRESS_FIELD = 256,    // the address-book entry dialog's fields
};

// ---- Store and index -------------------------------------------------------

enum : uint8_t { MIF_PRESENT = 0x01, MIF_SENT = 0x02, MIF_UNREAD = 0x04 };

#pragma pack(push, 1)
// One record per slot of the box shown.
struct MailIndexEntry {
    int16_t slot;  // set when the index is made; kept through sorting
    uint8_t flags;
    int16_t year;
    uint8_t month, day, hour, minute;  // local time
    char correspondent[51];            // HTML-escaped display name or address
    char subject[101];                 // decoded, not escaped
};
#pragma pack(pop)
static_assert(sizeof(MailIndexEntry) == 161, "an index record is 161 bytes");

struct MailBoxState {
    MailIndexEntry* index;  // maxmail + 1 records, or null
    char boxName[5];        // "mail" or "send"
    bool sendBox;
    int32_t messageCount;
    char lastMessageId[256];
};
extern MailBoxState g_MailBox;

// A path inside the mail folder: the folder, "\" unless it ends with one,
// then name.
void MailFolderPath(char* buffer, int32_t size, const char* name);
void MailMessagePath(char* buffer, int32_t slot);  // MAIL_PATH_SIZE bytes
DOS_FILE* MailOpenMessage(int32_t slot, const char* mode);
char* MailReadMessage(int32_t slot);  // heap (VuAlloc), or null
DOS_FILE* MailOpenMarkRead(int32_t slot, const char* mode);
char* MailReadHeaderBlock(DOS_FILE* file);  // heap, or null
const char* MailSkipMarker(const char* text);
MailIndexEntry* MailCreateIndex(void);
// The slots of the index made (maxmail when it was made, held to 9999);
// the index has one record more. 0 without an index.
int32_t MailIndexSlots(void);
bool MailLoadIndex(Frame* frame);
void MailFreeIndex(void);
void MailResetIndex(void);
// Makes box ("mail" or "send") the current one, loading its index when it
// is another box, none is loaded, or reload is set; false when no index
// could be made.
bool MailUseBox(const char* box, bool reload, Frame* frame);
void MailParseHeader(int32_t position, const char* text, bool idOnly);
bool MailDeleteSlot(int32_t slot);
bool MailSaveWaiting(Frame* frame, int32_t slot, const char* to, const char* cc,
                     const char* subject, const char* attachment, const char* body);
int MailCompareByDate(const void* a, const void* b);
int MailCompareBySlot(const void* a, const void* b);
void MailSortByDate(void);
void MailSortBySlot(void);
// destination holds limit + 1 bytes.
void MailCopyHeaderValue(char* destination, const char* source, int32_t limit);
// name and address hold strlen(text) + 1 bytes each.
void MailSplitAddress(const char* text, char* name, char* address);
void MailCopySubject(char* destination, const char* subject, int32_t limit);
// The current local time as the Date header and the outbox write it:
// "Tue, 31 Dec 1996 23:30:00" without the zone (32 bytes).
void MailFormatDate(char* buffer, int32_t size);

// ---- POP3 ------------------------------------------------------------------

ResponseRec* Pop3Retrieve(Frame* frame, const char* url, const char* argument);
int32_t Pop3ReadReply(char* buffer, int32_t size);
int Pop3CheckReply(const char* buffer, const char* errorText);
int Pop3Command(const char* command, char* buffer, const char* errorText);
// The reply already read (length bytes: the status line and perhaps the
// first data) starts the message.
bool Pop3StoreMessage(const char* firstReply, int32_t length, MailIndexEntry* entry, bool idOnly);

// ---- SMTP and composition --------------------------------------------------

bool SmtpSendMessage(Frame* frame, const char* to, const char* cc, const char* subject,
                     const char* attachment, const char* body, int32_t outboxSlot);
bool SmtpSendAll(Frame* frame);
// True when every file the attachment text names can be read: the
// forwarded message of the box "mail", or each path of the list.
bool MailAttachmentsReadable(const char* attachment);
bool SmtpOpen(const char* server, const char* timeZone, const char* heloDomain);
// The copy holds the marker line and the message as composed: the body's
// line ends made CR LF, its dots not stuffed, no terminating line (the
// transmission stuffs and ends the data). path receives MAIL_PATH_SIZE
// bytes.
int32_t SmtpWriteCopy(const char* from, const char* to, const char* cc, const char* subject,
                      const char* attachment, const char* body, char* path);
int32_t SmtpTransmit(const char* from, const char* to, const char* cc, const char* path);
bool SmtpRecipients(const char* list);
int32_t SmtpReadReply(char* buffer);  // MAIL_SMTP_REPLY bytes
// Closes the connection; the last refusal stays for SmtpShowError, which
// shows and forgets it.
void SmtpClose(void);
void SmtpShowError(void);
void MailAttachmentType(const char* path, char* type, char* name, char* disposition);
void MailMakeBoundary(char* boundary, const char* body);
// host receives MAIL_HOST_SIZE bytes; *port 0 when the text names none.
void MailParseServer(const char* server, char* host, uint16_t* port);
// Mode 1 makes every line end CR LF and stuffs (a "." before every line
// that begins with one), mode 0 removes it. A new heap text, or null.
char* MailDotStuffing(const char* text, int mode);

// ---- MIME reading and the mail codecs --------------------------------------

enum : uint8_t { MPT_TEXT, MPT_MULTIPART, MPT_IMAGE, MPT_MESSAGE, MPT_APPLICATION };
enum : uint8_t {
    MPS_MIXED,
    MPS_ALTERNATIVE,
    MPS_GIF,
    MPS_JPEG,
    MPS_RFC822,
    MPS_OCTET_STREAM,
    MPS_OTHER
};
enum : uint8_t { MPE_7BIT, MPE_BASE64, MPE_QUOTED_PRINTABLE, MPE_OTHER };
enum : uint8_t { MPD_ATTACHMENT, MPD_INLINE, MPD_NONE };

struct MimePart {
    MimePart* next;
    DOS_FILE* file;
    char* name;  // a multipart's delimiter, else the part's file name
    char* text;
    int32_t headerStart, bodyStart, end;
    uint8_t type, subtype, encoding, disposition;
};

char* MimeRenderMessage(DOS_FILE* file, int32_t slot, bool header, int32_t end);
bool MimeParsePart(MimePart* part);
bool MimeReadPart(MimePart* part);
bool MimeSplitMultipart(MimePart* part);
bool MimeFindInFile(DOS_FILE* file, const char* text);
void MimeFreeParts(MimePart* first);
char* MimeTextToHtml(const char* text, bool header);
char* MimeEscapeHtml(const char* text);
char* MimeLinkUrls(const char* text);
void MimeDecodeWords(char* text);
char* MimeEncodeWords(const char* text);
// A new heap text (nothing for zero bytes: an empty text), or null. The
// HTTP client's form that fills a buffer is in doc_http.h.
char* MimeBase64Encode(const void* bytes, int32_t n);
int32_t MimeBase64DecodeGroup(const char* four, uint8_t* out);
int32_t MimeDecodePart(MimePart* part, uint8_t* out, int32_t inputLimit, int32_t* offset);
ResponseRec* MimeServeImage(const char* url);
ResponseRec* MimeSaveAttachment(Frame* frame, const char* url, const char* argument);
void MimeFreeImages(void);
char* MailFormText(const char* query, const char* name);
char* MailFormHeaderText(const char* query, const char* name);

// ---- Mail pages and form actions -------------------------------------------

typedef ResponseRec* (*MailPageHandler)(Frame* frame, const char* url, const char* argument);
struct MailPageRow {
    const char* prefix;
    MailPageHandler handler;
};
extern const MailPageRow g_MailPageTable[];
typedef ResponseRec* (*MailActionHandler)(Frame* frame, const char* url, const char* pageId);
struct MailActionRow {
    const char* action;
    MailActionHandler handler;
};
extern const MailActionRow g_MailFormActionTable[];
struct MailReturnRow {
    const char* name;
    const char* format;
    MailPageHandler handler;
};
extern const MailReturnRow g_MailReturnPageTable[];

ResponseRec* MailHandleUrl(Frame* frame, const char* url);
ResponseRec* MailHandleMailto(Frame* frame, const char* url);
ResponseRec* MailListPage(Frame* frame, const char* url, const char* argument);
ResponseRec* MailViewPage(Frame* frame, const char* url, int32_t slot, bool header);
enum : int { MCM_NEW = 0, MCM_REPLY = 1, MCM_FORWARD = 2, MCM_EDIT = 4 };
ResponseRec* MailComposePage(Frame* frame, const char* url, const char* to, int32_t slot, int mode);
ResponseRec* MailDeletePage(Frame* frame, const char* url, const char* slotText);
ResponseRec* MailDispatchFormAction(Frame* frame, const char* url);
ResponseRec* MailReturnPage(Frame* frame, const char* pageId);
ResponseRec* MailAddAttachment(Frame* frame);
// The form control of the frame's page with that name (or, with prefix
// set, whose name begins with it), or null.
ControlElement* MailFindControl(Frame* frame, const char* name, bool prefix);
// A page of the mail client: text (a heap text, consumed) wrapped with
// the page's URL; null when memory ran out.
ResponseRec* MailMakePage(char* text, const char* url);

// ---- Address book, archive and export --------------------------------------

#pragma pack(push, 1)
// The name and then the address, each NUL-terminated, follow the links.
struct MailAddressEntry {
    MailAddressEntry* previous;
    MailAddressEntry* next;
    char text[1];
};
#pragma pack(pop)
static inline const char* MailEntryName(const MailAddressEntry* e) { return e->text; }
const char* MailEntryAddress(const MailAddressEntry* e);

// Create data of dialog 205.
struct MailAddressBookDlg {
    char output[256];  // the chosen addresses
    char path[MAIL_PATH_SIZE];
    int32_t fieldLength;  // the text already in the field being filled
};
// Create data of dialog 206.
struct MailAddressEntryDlg {
    char name[MAIL_ADDRESS_FIELD];
    char address[MAIL_ADDRESS_FIELD];
    const char* title;
};

// *failed (when given) tells a book that could not be read from one that
// is not there (none, an empty book).
MailAddressEntry* MailReadAddressBook(const char* path, bool* failed = nullptr);
void MailFreeAddressBook(MailAddressEntry* first);
MailAddressEntry* MailNewAddressEntry(const char* name, const char* address);
bool MailWriteAddressBook(VuHandle owner, const char* path, MailAddressEntry* first);
// The safe rewrite: the content goes to a temporary file beside target and
// takes its name at the commit; MailCommitTempFile answers false on
// success. The record is a heap block the commit frees.
BrSaveFile* MailOpenTempFile(const char* target, const char* mode);
bool MailCommitTempFile(BrSaveFile* file, const char* target);
// Gives up a rewrite: the temporary file goes, the target stays.
void MailDropTempFile(BrSaveFile* file);
// Puts right what a rewrite of target cut off left beside it (before the
// target is read).
void MailRecoverFile(const char* target);
int32_t MailAddressBookDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t MailAddressEntryDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
bool MailEditAddressEntry(VuHandle owner, MailAddressEntryDlg* record);
ResponseRec* MailAddressPage(Frame* frame, const char* url, const char* fieldName);
ResponseRec* MailAddSender(Frame* frame, const char* url, const char* argument);
ResponseRec* MailArchivePage(Frame* frame, const char* url, const char* argument);
ResponseRec* MailExportPage(Frame* frame, const char* url, const char* argument);

// ---- The program's wiring --------------------------------------------------

// Gives the "mail:" and "mailto:" rows of the scheme table their handlers
// and the document engine its calls of the mail client.
void MailInstall(void);
