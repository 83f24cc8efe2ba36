// Reading one full page of the snippet list (200 items, as the service sends
// them) into the records; a refresh reads up to 50 of these.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api.h"
#include "base64.h"

namespace {

std::string random_base64(std::mt19937& rng, std::size_t bytes) {
    std::vector<std::uint8_t> raw(bytes);
    for (auto& b : raw) b = static_cast<std::uint8_t>(rng());
    return quorvane::base64_encode(raw);
}

// Ciphertexts of about 100 to 1000 Base64 characters, 12-byte IVs, titles with
// some non-ASCII and escaped characters, zero to four tags, a shortcut on every
// third item, and a cursor.
std::string realistic_page(std::size_t count) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> cipher_bytes(75, 750), tag_count(0, 4);
    const std::vector<std::string> tags = {"work", "shell", "sql", "e-mail", "Übersetzung", "ops/deploy"};
    nlohmann::json items = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i) {
        nlohmann::json item = {
            {"id", 1'000'000 + static_cast<std::int64_t>(i) * 7},
            {"title", "Snippet \"" + std::to_string(i) + "\" – reply template"},
            {"contentCipher", random_base64(rng, cipher_bytes(rng))},
            {"contentIv", random_base64(rng, 12)},
            {"tags", nlohmann::json::array()},
        };
        for (std::size_t t = tag_count(rng); t > 0; --t) item["tags"].push_back(tags[rng() % tags.size()]);
        item["shortcut"] = i % 3 == 0 ? nlohmann::json(";r" + std::to_string(i)) : nlohmann::json(nullptr);
        items.push_back(std::move(item));
    }
    return nlohmann::json{{"items", std::move(items)}, {"nextCursor", "cD0yJm89MjAw"}}.dump();
}

void BM_ReadSnippetListPage(benchmark::State& state) {
    const std::string body = realistic_page(200);
    for (auto _ : state) {
        auto page = quorvane::read_snippet_list_response(body);
        if (!page || page->items.size() != 200) {
            state.SkipWithError("the page did not read");
            return;
        }
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["page_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ReadSnippetListPage);

// The parser alone on the same page, for how much of the time the records take.
void BM_AcceptSnippetListPage(benchmark::State& state) {
    const std::string body = realistic_page(200);
    const std::string_view text = body;
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::accept(text.begin(), text.end()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_AcceptSnippetListPage);

}  // namespace

BENCHMARK_MAIN();
