// The browser build's page served beside the game: files, caching, gzip and
// every way out of the web folder refused, over real HTTP on loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "server/HttpServer.h"
#include "server/StaticFiles.h"
#include "support/HttpClient.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Creates missing parent folders and replaces a file that exists. The stream is a temporary, so it
// is flushed and closed before Write returns and the next request can read the whole text.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The game's side answers "game" to whatever reaches it.
class GameHandler : public server::RequestHandler {
public:
    void Handle(const server::HttpRequest&, Answer answer) override { answer({200, "game", "application/json"}); }
    server::HttpReply Refuse(int status, std::string_view) override { return {status, "refused", "application/json"}; }
};

// One HTTP reply cut in two: head holds the status line and headers, body what follows the blank
// line. Has is a case-sensitive substring search over the head, so a header must match in its
// exact spelling.
struct Reply {
    int status = 0;
    std::string head, body;
    bool Has(const std::string& line) const { return head.find(line) != std::string::npos; }
};

class StaticFilesTest : public ::testing::Test {
protected:
    // The folder is filled before StaticFiles is built on it, since its constructor throws when
    // the folder is missing.
    void SetUp() override {
        web = dir.Path() / "web";
        Write(web / "index.html", "<!doctype html>page");
        // Not real gzip data: the text differs from the plain page so that a test can tell from
        // the body which of the two was sent.
        Write(web / "index.html.gz", "GZPAGE");
        Write(web / "bladewave.0123456789abcdef.wasm", "WASM");
        Write(web / "bladewave.0123456789abcdef.data", "DATA");
        Write(web / "fonts" / "bladewave.ttf", "FONT");
        Write(web / ".hidden", "secret");
        Write(dir.Path() / "outside.txt", "outside");
        // This folder's path begins with the same characters as the web folder's, so a check that
        // compares plain text prefixes would take webx for a part of web.
        Write(dir.Path() / "webx" / "sibling.txt", "sibling");
        fs::create_symlink(dir.Path() / "outside.txt", web / "link.txt");
        // Points to the parent of the web folder, so /up/outside.txt has no dot segments and yet
        // ends outside.
        fs::create_directory_symlink(dir.Path(), web / "up");
        server::HttpOptions options;
        // Port 0 lets the system pick a free port; Get asks the running server for the real one.
        options.port = 0;
        options.threads = 1;
        options.web = std::make_shared<server::StaticFiles>(web);
        http = std::make_unique<server::HttpServer>(options, [](int) { return std::make_unique<GameHandler>(); });
        http->Start();
    }

    // Sends one request on its own connection and splits the raw reply. Extra headers are pasted
    // in as they are, so each must end with its own \r\n or it would run into the Connection line.
    Reply Get(const std::string& target, const std::string& headers = "", const std::string& method = "GET") {
        std::string raw = HttpClient::Raw(
            http->Port(), method + " " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "Connection: close\r\n\r\n");
        Reply r;
        size_t end = raw.find("\r\n\r\n");
        r.head = raw.substr(0, end);
        r.body = end == std::string::npos ? "" : raw.substr(end + 4);
        // In "HTTP/1.1 200 OK" the code is the three characters from offset 9. A reply too short
        // to hold them leaves status at 0, which matches no expected code.
        if (raw.size() > 12) r.status = std::stoi(raw.substr(9, 3));
        return r;
    }

    // Members are destroyed in reverse order, so the server goes first and the temporary folder
    // last.
    TempDir dir;
    fs::path web;
    std::unique_ptr<server::HttpServer> http;
};

TEST_F(StaticFilesTest, ServesThePageItsFilesAndLeavesTheGameItsPaths) {
    Reply page = Get("/?autoplay=1&seed=1");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<!doctype html>page");
    EXPECT_TRUE(page.Has("Content-Type: text/html; charset=utf-8"));
    EXPECT_TRUE(page.Has("Cache-Control: no-cache"));

    Reply wasm = Get("/bladewave.0123456789abcdef.wasm");
    EXPECT_EQ(wasm.body, "WASM");
    EXPECT_TRUE(wasm.Has("Content-Type: application/wasm"));
    // 31536000 seconds is 365 days of 86400. The page itself is no-cache, so a browser asks again
    // for it while keeping this file.
    EXPECT_TRUE(wasm.Has("Cache-Control: public, max-age=31536000, immutable"));
    EXPECT_TRUE(Get("/fonts/bladewave.ttf").Has("Content-Type: font/ttf"));
    EXPECT_EQ(Get("/missing.js").status, 404);
    // HEAD: the same header, the file's length, no body.
    Reply head = Get("/bladewave.0123456789abcdef.wasm", "", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.Has("Content-Length: 4"));
    EXPECT_TRUE(head.Has("Content-Type: application/wasm"));
    EXPECT_EQ(head.body, "");

    EXPECT_EQ(Get("/vekt/login?account=a").body, "game");
    EXPECT_EQ(Get("/healthz").body, "game");
    EXPECT_EQ(Get("/metrics").body, "game");
}

TEST_F(StaticFilesTest, RevalidatesByEtagAndSendsGzipWhenAccepted) {
    Reply first = Get("/index.html");
    size_t at = first.head.find("ETag: ");
    ASSERT_NE(at, std::string::npos);
    // The tag starts six characters after at, the length of "ETag: ", and runs to the end of that
    // header line; its quotes are kept because If-None-Match must repeat it exactly.
    std::string etag = first.head.substr(at + 6, first.head.find("\r\n", at) - at - 6);
    Reply again = Get("/index.html", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    // A changed page has a new tag: the old one no longer matches.
    Write(web / "index.html", "<!doctype html>new page");
    Reply changed = Get("/index.html", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, "<!doctype html>new page");

    Reply zipped = Get("/", "Accept-Encoding: gzip, deflate, br\r\n");
    EXPECT_EQ(zipped.body, "GZPAGE");
    EXPECT_TRUE(zipped.Has("Content-Encoding: gzip"));
    EXPECT_TRUE(zipped.Has("Vary: Accept-Encoding"));
    // A weight of q=0 means gzip is not acceptable, so finding the word gzip in the header is not
    // enough to send the twin.
    EXPECT_FALSE(Get("/", "Accept-Encoding: gzip;q=0\r\n").Has("Content-Encoding"));
    // No twin: the plain file.
    EXPECT_EQ(Get("/bladewave.0123456789abcdef.data", "Accept-Encoding: gzip\r\n").body, "DATA");
}

TEST_F(StaticFilesTest, RefusesEveryWayOutOfTheFolder) {
    // Some of these, such as /fonts//bladewave.ttf and /./index.html, would end at a real file
    // inside the folder. They are refused for the form of the path, with 403 and not the 404 of a
    // missing file.
    const char* refused[] = {
        "/../outside.txt",
        "/fonts/../../outside.txt",
        "/%2e%2e/outside.txt",
        "/%2E%2E%2Foutside.txt",
        "/fonts%2fbladewave.ttf",
        "/fonts%5cbladewave.ttf",
        "/..%5coutside.txt",
        "//etc/passwd",
        "/fonts//bladewave.ttf",
        "/./index.html",
        "/.hidden",
        "/link.txt",
        "/up/outside.txt",
        "/up/webx/sibling.txt",
        "/index.html%00.txt",
        "/%zz",
        "/fonts\\bladewave.ttf",
    };
    for (const char* target : refused) {
        Reply r = Get(target);
        EXPECT_EQ(r.status, 403) << target;
        // The words are the contents of outside.txt and .hidden, so this catches a reply that
        // carries the file under a refusing status.
        EXPECT_EQ(r.body.find("outside"), std::string::npos) << target;
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << target;
    }
    // An absolute path or a full URL as the target never reaches a file.
    for (const char* target : {"/etc/passwd", "http://x/etc/passwd"}) EXPECT_NE(Get(target).status, 200) << target;
}

// A wrong folder shows when the object is built, before a server can be started with it.
TEST(StaticFiles, RefusesAFolderThatIsNotThere) {
    EXPECT_THROW(server::StaticFiles("/no/such/folder/at/all"), std::runtime_error);
}

}  // namespace
