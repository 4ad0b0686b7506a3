// Activating the focused or hovered element: following a link or an image
// map, clicking, submitting or resetting a form control; and the URL of
// the link under the pointer or in the focus, as the status line shows it.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "br_frame.h"
#include "br_settings.h"
#include "ctl.h"
#include "doc_form.h"
#include "doc_http.h"
#include "doc_links.h"
#include "doc_links_internal.h"
#include "doc_mail.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "doc_parser.h"
#include "doc_scheme.h"
#include "doc_script.h"
#include "vu.h"
#include "vu_heap.h"
#include "vu_window.h"

namespace {

// Turns the hovered or focused element of a frame into an action. DocActivateFocus picks the
// element, stores a default in g_DocTargetFrame and asks DocBuildLinkUrl or ControlUrl for a URL;
// null means there is nothing to load. A URL that comes back is heap memory, which
// DocActivateFocus frees after running it as script or handing it to DocFollowLink. The default
// target has to be set first, because a link or area with a target of its own overwrites it.
// DocGetLinkUrl makes similar choices for display only: it copies the address as written,
// unresolved, and fires no handler.
enum : size_t { kQuerySize = 32, kNameSize = 24 };

// Ignores case, so "MAILTO:x" begins with "mailto:"; a null text begins with nothing.
bool Begins(const char* text, const char* prefix) {
    return text && !strncasecmp(text, prefix, strlen(prefix));
}

// The point inside the picture: the pointer's (hovered) or the focus
// cross's offset in the element, less the picture's place in it.
void PicturePoint(const ImageElement* image, const Frame* f, int hovered, int32_t* x, int32_t* y) {
    *x = (hovered ? f->pointerOffsetX : f->focusInnerX) - image->hspace;
    *y = (hovered ? f->pointerOffsetY : f->focusInnerY) - image->vspace;
}

// The result belongs to the caller, who releases it with VuFree. Copying nb + 1 bytes brings the
// terminator along with b.
char* Concat(const char* a, const char* b) {
    const size_t na = strlen(a), nb = strlen(b);
    char* p = (char*)VuAlloc((uint32_t)(na + nb + 1));
    if (!p) return nullptr;
    memcpy(p, a, na);
    memcpy(p + na, b, nb + 1);
    return p;
}

// Submits the form with the clicked point as extra fields: name "go" at 12,7 gives
// "go.x=12&go.y=7". The fixed parts take 7 characters, two ints at most 22 and the terminator 1,
// so the 48 bytes added to the two names are enough. An unnamed picture submits with an empty
// extra string.
char* ImageButtonUrl(ImageElement* image, Frame* f, int32_t x, int32_t y) {
    const char* name = image->name && image->name[0] ? image->name : nullptr;
    char* extra = nullptr;
    if (name) {
        const size_t n = 2 * strlen(name) + 2 * kNameSize;
        extra = (char*)VuAlloc((uint32_t)n);
        if (!extra) return nullptr;
        snprintf(extra, n, "%s.x=%d&%s.y=%d", name, (int)x, name, (int)y);
    }
    char* url = FormSubmit(f, nullptr, (FormElement*)image->form, extra ? extra : "");
    VuFree(extra);
    return url;
}

// The element's onclick handler, when scripts run and the caller asks for
// it: false when it returned false (the click goes no further).
bool ClickAllowed(Frame* f, LayoutElement* e, int onclick) {
    if (!onclick || !HtmlScriptingOn()) return true;
    return g_DocScript.fireOnClick(f, e) != 0;
}

// Does the control's work and returns a URL only when a form submission yields one; the caller
// frees it. Null therefore also covers work that is finished, such as a reset or a button click.
char* ControlUrl(Frame* f, ControlElement* c, int hovered, int submit, int onclick) {
    switch (c->type) {
        case FCT_CHECKBOX:
        case FCT_RADIO:
        case FCT_BUTTON:
            if (HtmlScriptingOn() && onclick) {
                // A pointer click has toggled the control already: a false
                // onclick puts it back. From the keyboard it stays as it is.
                const int32_t was =
                    c->window ? VuSendMessage(c->window, VM_BUTTONQUERYCHECK, 0, 0) : 0;
                // The state was read before the handler ran, so the restore goes by what the click
                // left, even if the handler changed the control. From the keyboard the inverted
                // state is set first and the click below then turns it back.
                if (!ClickAllowed(f, c, onclick) && c->window)
                    VuSendMessage(c->window, VM_BUTTONSETCHECK, was ? 0 : 1, 0);
            }
            // The pointer has clicked the control itself already; the
            // keyboard clicks it here.
            if (!hovered && c->window) VuSendMessage(c->window, VM_BUTTONCLICK, 0, 0);
            return nullptr;
        case FCT_SUBMIT:
            if (!ClickAllowed(f, c, onclick)) return nullptr;
            return FormSubmit(f, c, c->form, nullptr);
        case FCT_RESET:
            if (ClickAllowed(f, c, onclick)) FormReset(f, c->form);
            return nullptr;
        case FCT_SELECT:
            // From the keyboard, a multiple-choice list toggles the item under its cursor. The
            // loop steps through the selected items until it passes that index: with 1 and 4
            // selected, cursor 4 is found and deselected, while cursor 3 stops at 4 unfound and is
            // selected.
            if (!hovered && c->multiple && c->window) {
                const int32_t i =
                    VuSendMessage(c->window, VM_LISTQUERYSELECTION, (uint32_t)LIST_CURSORED, 0);
                if (i >= 0) {
                    int32_t at = LIST_FIRST;
                    bool selected = false;
                    while ((at = VuSendMessage(c->window, VM_LISTQUERYSELECTION, (uint32_t)at,
                                               0)) >= 0 &&
                           at <= i)
                        if (at == i) selected = true;
                    VuSendMessage(c->window, VM_LISTSELECTITEM, (uint32_t)i, selected ? 0 : 1);
                }
            }
            return nullptr;
        // Other controls, text fields among them, submit their form only if the caller asked for
        // it, and no control is named as the submitter.
        default: return submit ? FormSubmit(f, nullptr, c->form, nullptr) : nullptr;
    }
}

}  // namespace

// Besides returning a string the caller must free, this may change g_DocTargetFrame, so a caller
// that only wants the text has to save and restore it.
char* DocBuildLinkUrl(LayoutElement* e, Frame* f, int hovered) {
    if (!e || !f) return nullptr;
    const char* href = nullptr;
    LinkRecord* link = nullptr;
    char query[kQuerySize] = "";
    if (LeKind(e) == LEK_IMAGE) {
        ImageElement* image = (ImageElement*)e;
        int32_t x = 0, y = 0;
        PicturePoint(image, f, hovered, &x, &y);
        // A client-side map goes before a form or a link on the same picture. A point outside the
        // areas, or in an area without an address, gives null and does not fall back to the
        // picture's link.
        if (image->hasUsemap) {
            AreaElement* area = DocHitImageMap(f, image, x, y);
            if (!area || !BrHasText(area->href)) return nullptr;
            href = area->href;
        } else {
            // For an ismap link the point is appended to the address: "/map" at 12,7 becomes
            // "/map?12,7". Two ints of 11 characters, the two signs and the terminator need 25
            // bytes of the 32.
            if (image->ismap || image->form)
                snprintf(query, sizeof query, "?%d,%d", (int)x, (int)y);
            if (image->form) return ImageButtonUrl(image, f, x, y);
            link = image->link;
        }
    } else if (LeKind(e) == LEK_LINK_TEXT) {
        link = ((LinkTextElement*)e)->link;
    }
    if (!href) {
        if (!link || !link->href) return nullptr;
        href = link->href;
        if (BrHasText(link->target)) g_DocTargetFrame = DocTargetFrame(link->target);
    }
    // Comes after the link's or area's own target has been applied, so a mail address overrides it
    // and goes to the top frame.
    if (Begins(href, "mailto:")) g_DocTargetFrame = g_TopFrame;
    char* joined = Concat(href, query);
    if (!joined) return nullptr;
    char* url = BrResolveFrameUrl(f, joined);
    VuFree(joined);
    return url;
}

// When the top page is a mail page, g_HttpReferringFrame keeps its former value; it is not
// cleared.
int DocFollowLink(const char* url) {
    // Mail pages keep their internal URLs from the next request's Referer.
    if (g_TopFrame && !Begins(g_TopFrame->url, "mail:")) g_HttpReferringFrame = g_TopFrame;
    return DocNavigate(url);
}

// Returns 1 when a URL was followed or a control other than a text field was handled, even if its
// onclick refused. A script URL, a refused link and a text field that yields no URL give 0.
int DocActivateFocus(Frame* f, int hovered, int submit, int onclick) {
    if (!f) return 0;
    LayoutElement* e = hovered ? f->hoveredElement : DocItemLead(f->focusedElement);
    if (!e) return 0;
    // The page's base target wins over the frame's own name. This must precede the switch, where a
    // link's target may replace it.
    g_DocTargetFrame = DocTargetFrame(BrHasText(f->baseTarget) ? f->baseTarget : f->name);
    g_DocNextPostMarker = 0;
    char* url = nullptr;
    switch (LeKind(e)) {
        case LEK_LINK_TEXT:
            if (!ClickAllowed(f, e, onclick)) return 0;
            url = DocBuildLinkUrl(e, f, hovered);
            break;
        case LEK_IMAGE: {
            const ImageElement* image = (const ImageElement*)e;
            // A picture without link, map or form is not clickable, so its onclick is not fired
            // from here.
            if (!image->link && !image->hasUsemap && !image->form) return 0;
            url = DocBuildLinkUrl(e, f, hovered);
            // The handler is asked only once a URL exists, so a click that misses the areas of a
            // map does not fire it. A refusal has to free the URL.
            if (url && !ClickAllowed(f, e, onclick)) {
                VuFree(url);
                return 0;
            }
            break;
        }
        case LEK_CONTROL: {
            ControlElement* c = (ControlElement*)e;
            url = ControlUrl(f, c, hovered, submit, onclick);
            if (!url) return c->type != FCT_TEXT && c->type != FCT_TEXTAREA ? 1 : 0;
            break;
        }
        default: return 0;
    }
    if (!url) return 0;
    // A "javascript:" URL runs its code in the frame; the page stays.
    int result = 0;
    if (Begins(url, "javascript:")) {
        // The code starts after the 11 characters of "javascript:". With scripting off the link
        // does nothing, and it is not passed on as an address.
        if (HtmlScriptingOn()) g_DocScript.runUrlScript(f, url + 11);
    } else {
        // Both flags describe the page holding the link, so they are set before the navigation
        // starts.
        g_DocNextFromNetwork = BrIsNetworkUrl(f->url);
        g_DocNextFromPage = !DocIsMailPage(f->url);
        DocFollowLink(url);
        result = 1;
    }
    VuFree(url);
    return result;
}

// Returns 1 when an address was copied, otherwise 0 with an empty buffer. A size of 1 leaves room
// only for the terminator and gives 0.
int DocGetLinkUrl(char* buffer, int hovered, int32_t size) {
    if (!buffer || size < 1) return 0;
    buffer[0] = 0;
    Frame* f = g_FocusedFrame ? g_FocusedFrame : g_TopFrame;
    if (size < 2 || !f || !f->elements) return 0;
    LayoutElement* e = hovered ? f->hoveredElement : DocItemLead(f->focusedElement);
    if (!e) return 0;
    const size_t room = (size_t)size;
    const char* href = nullptr;
    int result = 0;
    switch (LeKind(e)) {
        case LEK_LINK_TEXT: {
            const LinkRecord* l = ((LinkTextElement*)e)->link;
            if (l && l->href) {
                strncpy(buffer, l->href, room);
                result = 1;
            }
            break;
        }
        case LEK_IMAGE: {
            ImageElement* image = (ImageElement*)e;
            int32_t x = 0, y = 0;
            PicturePoint(image, f, hovered, &x, &y);
            if (image->hasUsemap) {
                // The hit test may name a target; the status line sets none.
                Frame* target = g_DocTargetFrame;
                const AreaElement* area = DocHitImageMap(f, image, x, y);
                g_DocTargetFrame = target;
                href = area ? area->href : nullptr;
                if (BrHasText(href)) {
                    strncpy(buffer, href, room);
                    result = 1;
                }
            } else if (image->link && image->link->href) {
                strncpy(buffer, image->link->href, room);
                result = 1;
                // A copy that filled the buffer has no terminator yet, hence the bounded length.
                // The point is added only if at least one character and the terminator still fit,
                // and may itself be cut short.
                const size_t used = strnlen(buffer, room);
                if (image->ismap && used + 1 < room)
                    snprintf(buffer + used, room - used, "?%d,%d", (int)x, (int)y);
            } else if (image->form && ((FormElement*)image->form)->action) {
                strncpy(buffer, ((FormElement*)image->form)->action, room);
                result = 1;
            }
            break;
        }
        case LEK_CONTROL: {
            const ControlElement* c = (const ControlElement*)e;
            // Only a focused submit button shows its form's address; a hovered one shows none.
            if (!hovered && c->type == FCT_SUBMIT && c->form && c->form->action) {
                strncpy(buffer, c->form->action, room);
                result = 1;
            }
            break;
        }
        default: break;
    }
    // Ends copies that were cut: with size 8, "index.html" becomes "index.h".
    buffer[size - 1] = 0;
    return result;
}
