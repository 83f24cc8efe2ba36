// quorvane-page-server [--port N]
//
// Serves the program's pages over plain HTTP on 127.0.0.1 exactly as the
// desktop shells serve them to their web views (shell/pages.h): the same page
// lookup, status, body, Content-Type and Content-Security-Policy header, built
// from the compiled-in page table and the configured policy, so a real browser
// enforces the real policy. Every GET (and HEAD) is answered.
//
// --port N   the port to listen on; 0 (the default) picks a free one.
// The port in use is printed on stdout as the first line once the server
// accepts connections. The server runs until it is killed.
//
// quorvane-page-server-fixture is the same server over the test pages in
// tests/unit/pages-fixture/.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <httplib.h>

#include "config.h"
#include "pages.h"
#include "served_pages.h"

namespace {

bool parse_port(int argc, char** argv, int& port) {
    port = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") != 0 || i + 1 >= argc) return false;
        const std::string_view text = argv[++i];
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
        if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    if (!parse_port(argc, argv, port)) {
        std::fprintf(stderr, "usage: %s [--port N]\n", argv[0]);
        return 2;
    }
    const quorvane::PageSource pages(quorvane::served_pages());

    httplib::Server server;
    server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        // The raw target, not httplib's decoded path: the shell decodes itself.
        const std::string_view target = request.target;
        const auto response_page =
            quorvane::serve_page(pages, target.substr(0, target.find_first_of("?#")),
                                 quorvane::CONTENT_SECURITY_POLICY);
        response.status = response_page.status;
        response.set_header("Content-Security-Policy", response_page.content_security_policy);
        response.set_content(response_page.body, response_page.content_type.c_str());
    });

    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound < 0) {
        std::fprintf(stderr, "page server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("%d\n", bound);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
