// The mail client's text codecs: HTML escaping, links, Base64,
// quoted-printable, encoded words and the compose form's values.
#include "mail.h"

char* MimeTextToHtml(const char* text, bool header) { return nullptr; }
char* MimeEscapeHtml(const char* text) { return nullptr; }
char* MimeLinkUrls(const char* text) { return nullptr; }
void MimeDecodeWords(char* text) {}
char* MimeEncodeWords(const char* text) { return nullptr; }
char* MimeBase64Encode(const void* bytes, int32_t n) { return nullptr; }
int32_t MimeBase64DecodeGroup(const char* four, uint8_t* out) { return 0; }
int32_t MimeDecodePart(MimePart* part, uint8_t* out, int32_t inputLimit, int32_t* offset) {
    return 0;
}
char* MailFormText(const char* query, const char* name) { return nullptr; }
char* MailFormHeaderText(const char* query, const char* name) { return nullptr; }
