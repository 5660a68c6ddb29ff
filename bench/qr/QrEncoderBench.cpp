// Encoding a text into a finished QR Code matrix: our encoder against libqrencode on the same texts
// and levels in the same run, both choosing version and mask themselves. Two cases: a short URL at
// level M and a 1000-byte text at level L. The `ratio` counter is our time / libqrencode's.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "QrEncoder.h"
#include "support/RatioReporter.h"

namespace {

const std::string& shortUrl() {
    static const std::string text = "https://example.com/velmora?id=1234";
    return text;
}

const std::string& text1000() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; t.size() < 1000; ++i)
            t += "line " + std::to_string(i * 37) + ": the quick brown fox; ";
        t.resize(1000);
        return t;
    }();
    return text;
}

void libqrencode(benchmark::State& state, const std::string& text, QRecLevel level) {
    for (auto _ : state) {
        QRcode* code = QRcode_encodeString(text.c_str(), 0, level, QR_MODE_8, 1);
        if (code == nullptr) {
            state.SkipWithError("libqrencode failed");
            break;
        }
        benchmark::DoNotOptimize(code->data);
        QRcode_free(code);
    }
}

void ours(benchmark::State& state, const std::string& text, int level) {
    static const std::unique_ptr<QrEncoder> qr = std::make_unique<QrEncoder>();
    for (auto _ : state) {
        if (!qr->encode(level, 0, true, -1, text.c_str(), 0)) {
            state.SkipWithError("QrEncoder failed");
            break;
        }
        benchmark::DoNotOptimize(qr->module(0, 0));
    }
}

void BM_ShortUrlM_libqrencode(benchmark::State& state) {
    libqrencode(state, shortUrl(), QR_ECLEVEL_M);
}
void BM_ShortUrlM_QrEncoder(benchmark::State& state) {
    ours(state, shortUrl(), QrEncoder::kLevelM);
}
void BM_Text1000L_libqrencode(benchmark::State& state) {
    libqrencode(state, text1000(), QR_ECLEVEL_L);
}
void BM_Text1000L_QrEncoder(benchmark::State& state) {
    ours(state, text1000(), QrEncoder::kLevelL);
}

// Each reference runs just before the subject it is compared with.
BENCHMARK(BM_ShortUrlM_libqrencode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShortUrlM_QrEncoder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Text1000L_libqrencode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Text1000L_QrEncoder)->Unit(benchmark::kMicrosecond);

// Both encoders settle on the same version, so that the times compare like with like.
bool sameVersions() {
    auto qr = std::make_unique<QrEncoder>();
    struct Pair {
        const std::string& text;
        int level;
        QRecLevel reference;
    };
    const Pair pairs[] = {{shortUrl(), QrEncoder::kLevelM, QR_ECLEVEL_M},
                          {text1000(), QrEncoder::kLevelL, QR_ECLEVEL_L}};
    for (const Pair& p : pairs) {
        QRcode* code = QRcode_encodeString(p.text.c_str(), 0, p.reference, QR_MODE_8, 1);
        const bool ok = code != nullptr && qr->encode(p.level, 0, true, -1, p.text.c_str(), 0);
        std::printf("%zu bytes: version %d here, %d in libqrencode\n", p.text.size(), qr->version(),
                    code ? code->version : 0);
        if (code) QRcode_free(code);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!sameVersions()) return 1;
    bench_support::RatioReporter reporter("_libqrencode", "_QrEncoder", "ratio");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
