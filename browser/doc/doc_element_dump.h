// Test support: a frame's element list as text, one line per element: the
// kind's name, x, y, width and height, then what the kind names or shows
// (a run's text, a link's href, a control's type, name and value...), so
// that a test compares a whole list with one string.
#pragma once
#include <stdio.h>

#include <string>

#include "doc_element.h"

inline const char* LeKindName(uint8_t kind) {
    static const char* const names[LEK_KINDS] = {
        "NONE",           "TEXT",          "LINK_TEXT",    "BREAK",      "CLEAR",     "MAP",
        "AREA",           "ANCHOR",        "IMAGE",        "RULE",       "LIST_ITEM", "LIST_START",
        "LIST_END",       "QUOTE_START",   "QUOTE_END",    "NOBR_START", "NOBR_END",  "FORM_START",
        "FORM_END",       "CONTROL",       "SELECT_START", "SELECT_END", "OPTION",    "OPTION_TEXT",
        "TEXTAREA_START", "TEXTAREA_TEXT", "TABLE",        "TABLE_END",  "ROW",       "ROW_END",
        "CELL",           "CELL_END",      "VIEWER",
    };
    return kind < LEK_KINDS ? names[kind] : "?";
}

inline const char* LeControlTypeName(uint8_t type) {
    static const char* const names[] = {"text",  "hidden",   "checkbox", "radio",  "submit",
                                        "reset", "textarea", "select",   "option", "button"};
    return type < sizeof names / sizeof names[0] ? names[type] : "?";
}

// Appends ` key="value"` when the value is set and not empty.
inline void LeDumpText(std::string& out, const char* key, const char* value) {
    if (!value || !*value) return;
    out += ' ';
    out += key;
    out += "=\"";
    out += value;
    out += '"';
}

inline void LeDumpNumber(std::string& out, const char* key, long value) {
    out += ' ';
    out += key;
    out += '=';
    out += std::to_string(value);
}

// geometry: with x, y, width and height (they depend on the fonts and on
// layout; a test of the list's content alone leaves them out).
inline std::string LeDumpElement(const LayoutElement* e, bool geometry = true) {
    std::string out = LeKindName(LeKind(e));
    if (geometry) {
        char g[64];
        snprintf(g, sizeof g, " %d %d %d %d", e->x, (int)e->y, e->width, e->height);
        out += g;
    }
    switch (LeKind(e)) {
        case LEK_TEXT:
        case LEK_LINK_TEXT: {
            const TextElement* t = (const TextElement*)e;
            out += " \"";
            out += t->text ? t->text : "";
            out += '"';
            if (LeKind(e) == LEK_LINK_TEXT) {
                const LinkRecord* l = ((const LinkTextElement*)e)->link;
                LeDumpText(out, "href", l ? l->href : nullptr);
                LeDumpText(out, "target", l ? l->target : nullptr);
            }
            break;
        }
        case LEK_CLEAR: LeDumpNumber(out, "clear", ((const ClearElement*)e)->clear); break;
        case LEK_MAP: LeDumpText(out, "name", ((const MapElement*)e)->name); break;
        case LEK_AREA: {
            const AreaElement* a = (const AreaElement*)e;
            LeDumpText(out, "href", a->href);
            LeDumpText(out, "target", a->target);
            LeDumpNumber(out, "shape", a->shape);
            break;
        }
        case LEK_ANCHOR: LeDumpText(out, "name", ((const AnchorElement*)e)->name); break;
        case LEK_IMAGE: {
            const ImageElement* i = (const ImageElement*)e;
            LeDumpText(out, "alt", i->alt);
            LeDumpText(out, "name", i->name);
            LeDumpText(out, "usemap", i->usemap);
            LeDumpText(out, "href", i->link ? i->link->href : nullptr);
            if (i->form) out += " submit";
            break;
        }
        case LEK_LIST_ITEM: {
            const ListItemElement* l = (const ListItemElement*)e;
            LeDumpNumber(out, "type", l->listType);
            LeDumpNumber(out, "number", (long)l->number);
            break;
        }
        case LEK_LIST_START:
            LeDumpNumber(out, "type", ((const ListStartElement*)e)->listType);
            break;
        case LEK_FORM_START: {
            const FormElement* f = (const FormElement*)e;
            LeDumpText(out, "action", f->action);
            LeDumpText(out, "name", f->name);
            if (f->isPost) out += " post";
            break;
        }
        case LEK_CONTROL:
        case LEK_OPTION: {
            const ControlElement* c = (const ControlElement*)e;
            out += ' ';
            out += LeControlTypeName(c->type);
            LeDumpText(out, "name", c->name);
            LeDumpText(out, "value", c->value);
            LeDumpText(out, "text", c->optionText);
            if (c->checked) out += " checked";
            break;
        }
        case LEK_CELL: {
            const CellElement* c = (const CellElement*)e;
            if (c->colspan) LeDumpNumber(out, "colspan", (long)c->colspan);
            if (c->rowspan) LeDumpNumber(out, "rowspan", (long)c->rowspan);
            break;
        }
        default: break;
    }
    return out;
}

// The whole list, each line ended by a newline.
inline std::string LeDumpElements(const Frame* frame, bool geometry = true) {
    std::string out;
    for (const LayoutElement* e = frame ? frame->elements : nullptr; e; e = e->next)
        out += LeDumpElement(e, geometry) + "\n";
    return out;
}
