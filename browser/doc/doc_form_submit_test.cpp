// Forms submitted to a real server on loopback: a Python server that
// serves the form pages and answers every submission with what it got,
// decoded by Python's own urllib.parse.parse_qsl. Typed text (keys posted
// to the controls), checks, radio buttons and selections, GET and POST,
// values with "&", "=", "%", "+" and CR LF, and double-byte text from
// Shift-JIS and EUC-JP pages; Enter in a text field submits its form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "br_main.h"
#include "br_msg.h"
#include "br_settings.h"
#include "br_sock.h"
#include "br_test_net.h"
#include "doc_form_fixture.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "pc/pctest_files.h"
#include "pc/pctest_net.h"

// The stub's server runs here as the LAN build of the stub.
const int g_StubDialUp = 0;

namespace {

// GET and POST of any path: the method, the query (after the first "?")
// or the body, and then each pair parse_qsl finds, name and value in
// hexadecimal, one a line. Paths under /page/ are the folder's files.
const char kEchoServer[] = R"(
import urllib.parse
class Echo(QuietHandler):
    def answer(self, method, raw):
        pairs = urllib.parse.parse_qsl(raw, keep_blank_values=True, encoding='latin-1')
        text = method + '\n' + ''.join(
            n.encode('latin-1').hex() + '=' + v.encode('latin-1').hex() + '\n' for n, v in pairs)
        body = text.encode('latin-1')
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        if self.path.startswith('/page/'):
            self.path = self.path[5:]
            return super().do_GET()
        self.answer('GET', self.path.split('?', 1)[1] if '?' in self.path else '')
    def do_POST(self):
        n = int(self.headers.get('Content-Length', '0'))
        self.answer('POST', self.rfile.read(n).decode('latin-1'))
# The server ends with the test that started it, however that ends.
import os, threading, time
parent = os.getppid()
def watch():
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)
threading.Thread(target=watch, daemon=True).start()
web = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Echo)
print(web.server_address[1], flush=True)
web.serve_forever()
)";

std::string g_dir;
PcTestPythonServers* g_server;
int g_port;

std::string Hex(const std::string& s) {
    static const char d[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// What the server answers for the pairs.
std::string Echoed(const char* method, const std::vector<std::pair<std::string, std::string>>& p) {
    std::string out = std::string(method) + "\n";
    for (const auto& kv : p) out += Hex(kv.first) + "=" + Hex(kv.second) + "\n";
    return out;
}

int Quiet(int) { return 1; }

struct Submit : ::testing::Test {
    FormView v;
    std::string profile;
    bool hooked = false;
    char agent[16] = "Nimbro/4.00";

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/brform-XXXXXX";
        g_dir = mkdtemp(tmpl);
        g_server =
            new PcTestPythonServers(PcTestQuietHandlerPython() + std::string(kEchoServer), g_dir);
        g_port = g_server->ports.empty() ? 0 : g_server->ports[0];
    }
    static void TearDownTestSuite() {
        delete g_server;
        g_server = nullptr;
        system(("rm -rf '" + g_dir + "'").c_str());
    }
    void Start(int codePage) {
        ASSERT_GT(g_port, 0) << "python3 did not start";
        profile = PcTestNetProfile("[net]\nConnectTimeout=2\n");
        v.s.cfg.profile_text = profile.c_str();
        v.s.cfg.real_clock = 1;
        v.StartOn(codePage);
        ASSERT_NE(g_TopFrame, nullptr);
        PcRegs r{};
        r.ah = 0x48;
        r.bx = (sizeof(StubBuffer) + 15) / 16;
        PcInt86Real(0x21, &r);
        ASSERT_FALSE(r.eflags & PC_FLAG_CF);
        g_StubBufferSeg = r.ax;
        g_StubBuffer = (StubBuffer*)PcConvPtr(PcSegOff(r.ax, 0));
        ASSERT_EQ(StubHookVectors(), 0);
        hooked = true;
        StubResetGate();
        SockResetState();
        g_Settings.proxyserver = nullptr;
        g_Settings.socksserver = nullptr;
        g_Settings.maxconnection = 4;
        g_Settings.userAgent = PageHeapText(agent);
        g_Settings.drawinterval = 1;
        g_LoadReload = 1;
        g_ProgressCallback = Quiet;
        g_LoadStatus = LS_DONE;
    }
    void TearDown() override {
        g_ProgressCallback = nullptr;
        g_LoadReload = 0;
        if (hooked) StubUnhookVectors();
        v.Stop();
    }
    static std::string Url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(g_port) + path;
    }
    // A form page served from the folder and loaded into the top frame.
    void Open(const std::string& name, const std::string& bytes) {
        PcTestWriteFile(g_dir + "/" + name, bytes);
        g_DocTargetFrame = g_TopFrame;
        g_DocNextPostMarker = 0;
        DocNavigate(Url("/page/" + name).c_str());
        v.s.Drain();
        ASSERT_NE(+g_TopFrame->url, nullptr);
        ASSERT_EQ(std::string(g_TopFrame->url), Url("/page/" + name));
    }
    // Submits a form through the navigation entry, as a click on a submit
    // button or Enter would; answers the page the server sent back.
    std::string Send(ControlElement* button, FormElement* form) {
        g_DocTargetFrame = g_TopFrame;
        char* url = FormSubmit(g_TopFrame, button, form, nullptr);
        if (!url) return "(no submission)";
        DocNavigate(url);
        VuFree(url);
        v.s.Drain();
        return Document();
    }
    static std::string Document() {
        const ResponseRec* r = g_TopFrame->response;
        if (!r) return "(none)";
        const char* body = r->body ? r->body : r->data;
        return std::string(body, (size_t)(r->size - (body - r->data)));
    }
    static ControlElement* Named(const char* name) {
        for (ControlElement* c : FormView::Controls())
            if (c->name && !strcmp(c->name, name)) return c;
        return nullptr;
    }
};

const char kForm[] =
    "<form action=\"/echo?x=1\" method=%s>"
    "<input name=typed><input type=password name=pw>"
    "<input type=checkbox name=c1 value=yes><input type=checkbox name=c2 checked>"
    "<input type=radio name=r value=a checked><input type=radio name=r value=\"b&c=d\">"
    "<select name=one><option>first<option value=\"v 2\">second</select>"
    "<select name=many multiple><option>m1<option>m2<option>m3<option>m4</select>"
    "<textarea name=area></textarea><input type=hidden name=\"h&=\" value=\"%%+\">"
    "<input type=submit name=go value=\"Go on\"></form>";

// Typed text, clicked boxes and radio buttons, and selections go to the
// server as the values themselves, with GET and with POST (the body after
// the ACTION's own query).
TEST_F(Submit, GetAndPostCarryExactlyTheValues) {
    for (const char* method : {"get", "post"}) {
        SCOPED_TRACE(method);
        Start(850);
        char page[1024];
        snprintf(page, sizeof page, kForm, method);
        Open("form.htm", page);
        ASSERT_EQ(FormView::Controls().size(), 11u);
        v.Type(Named("typed")->window, "a&b=c%d+e f");
        v.Type(Named("pw")->window, "p=w&x");
        v.Click(Named("c1")->window, 3, 3);
        v.Click(Named("c2")->window, 3, 3);
        ControlElement* second = nullptr;
        for (ControlElement* c : FormView::Controls())
            if (c->type == FCT_RADIO && c->value && !strcmp(c->value, "b&c=d")) second = c;
        ASSERT_NE(second, nullptr);
        v.Click(second->window, 3, 3);
        FormListSelect(Named("one")->window, 1);
        for (int i : {0, 2, 3}) FormListSelect(Named("many")->window, i);
        v.Type(Named("area")->window, "line 1\rline=2&");
        const std::string got = Send(nullptr, FormView::Form());
        // GET: the pairs follow the ACTION's own query after a second "?",
        // which the server reads as part of x's value. POST: the body is
        // what follows that second "?".
        const bool get = method[0] == 'g';
        EXPECT_EQ(got,
                  Echoed(get ? "GET" : "POST",
                         {get ? std::make_pair(std::string("x"), std::string("1?typed=a&b=c%d+e f"))
                              : std::make_pair(std::string("typed"), std::string("a&b=c%d+e f")),
                          {"pw", "p=w&x"},
                          {"c1", "yes"},
                          {"r", "b&c=d"},
                          {"one", "v 2"},
                          {"many", "m1"},
                          {"many", "m3"},
                          {"many", "m4"},
                          {"area", "line 1\r\nline=2&"},
                          {"h&=", "%+"},
                          {"go", "Go on"}}))
            << got;
        EXPECT_EQ(+g_TopFrame->currentPostMarker, get ? 0 : 2);
        TearDown();
    }
}

// On Japanese pages typed Shift-JIS text goes as the page came: unchanged
// from a Shift-JIS page, converted to EUC-JP from an EUC-JP page.
TEST_F(Submit, DoubleByteTextGoesInThePagesEncoding) {
    // "日本語" in Shift-JIS (a trail byte 0x7B, which is encoded like any
    // byte above "z") and in EUC-JP.
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea", euc = "\xc6\xfc\xcb\xdc\xb8\xec";
    const std::string label = "\x96\xbc\x91\x4f";  // "名前": a trail byte 0x4F
    const std::string labelEuc = "\xcc\xbe\xc1\xb0";
    const struct {
        const char* name;
        std::string page, sent;
    } pages[] = {
        {"sjis.htm",
         "<html><body>" + label + "<form action=/echo><input name=n></form></body></html>", sjis},
        {"euc.htm",
         "<html><body>" + labelEuc + "<form action=/echo><input name=n></form></body></html>", euc},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        Start(932);
        Open(p.name, p.page);
        ASSERT_NE(Named("n"), nullptr);
        v.Type(Named("n")->window, sjis + "&=", true);
        EXPECT_EQ(Send(nullptr, FormView::Form()), Echoed("GET", {{"n", p.sent + "&="}}));
        TearDown();
    }
}

// Enter in a text field submits its form: without a submit button only the
// fields; with a named submit button that button's pair as well.
// An address typed after a page a form posted is fetched with GET: the
// form's post marker is that navigation's alone.
TEST_F(Submit, AnAddressTypedAfterAPostIsFetchedPlainly) {
    Start(850);
    Open("post.htm", "<form action=/echo method=post><input name=q value=one></form>");
    ASSERT_EQ(Send(nullptr, FormView::Controls()[0]->form), Echoed("POST", {{"q", "one"}}));
    BrOpenTypedUrl(g_BrMain.client, Url("/echo?typed=yes").c_str());
    v.s.Drain();
    EXPECT_EQ(Document(), Echoed("GET", {{"typed", "yes"}}));
}

TEST_F(Submit, EnterInATextFieldSubmits) {
    const struct {
        const char* page;
        std::string echoed;
    } cases[] = {
        {"<form action=/echo><input name=q value=one><input name=r value=two></form>",
         Echoed("GET", {{"q", "one"}, {"r", "two"}})},
        {"<form action=/echo method=post><input name=q value=one>"
         "<input type=submit name=s value=Find><input type=submit name=t value=Other></form>",
         Echoed("POST", {{"q", "one"}, {"s", "Find"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        Start(850);
        Open("enter.htm", c.page);
        ControlElement* q = Named("q");
        ASSERT_NE(q, nullptr);
        VuSetFocus(VU_HWND_DESKTOP, q->window);
        v.Key(q->window, VU_VK_ENTER);
        v.s.Drain();
        EXPECT_EQ(Document(), c.echoed);
        EXPECT_EQ(std::string(g_TopFrame->url).rfind(Url("/echo"), 0), 0u) << +g_TopFrame->url;
        TearDown();
    }
}

}  // namespace
