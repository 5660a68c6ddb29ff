// Render-side costs, measured in one run against references of the same run:
//
// - Capture of a 1280 x 720 area: the main-thread part of a capture (read-back and row flip) against a
//   plain glReadPixels of the same area. Target: at most 1.5 times. The ratio is the "vs_plain" counter
//   of BM_CaptureReadBack (run both in one process, plain first, as the default order does).
// - BMP sprite creation: the first call for a path (file read, conversion, texture upload, sprite)
//   and a cached call (map lookup and sprite), reported.
//
// Needs a display: xvfb-run -a -s "-screen 0 1920x1080x24" bench_render

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "2d/DrawNode.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "BmpTexture.h"
#include "ScreenCapture.h"
#include "TempFolder.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "platform/GLViewImpl.h"
#include "renderer/GLHeaders.h"
#include "renderer/Texture2D.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

cocos2d::GLViewImpl* window() {
    static cocos2d::GLViewImpl* view = [] {
        cocos2d::GLViewImpl* v =
            cocos2d::GLViewImpl::createWithRect("bench", cocos2d::Rect(0, 0, kWidth, kHeight));
        if (v) v->retain();
        return v;
    }();
    return view;
}

// One drawn frame, so that the frame buffer holds something.
void drawFrame() {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    if (director->getRunningScene() == nullptr) {
        cocos2d::Scene* scene = cocos2d::Scene::create();
        cocos2d::DrawNode* node = cocos2d::DrawNode::create();
        node->drawSolidRect(cocos2d::Vec2(100, 100), cocos2d::Vec2(900, 600),
                            cocos2d::Color4F(1, 0.5f, 0, 1));
        scene->addChild(node);
        director->runWithScene(scene);
    }
    // Drawn without presenting: the read-backs below read the back buffer of this frame.
    director->drawScene();
}

double g_plainSeconds = 0.0;  // per iteration of BM_PlainReadPixels, for the ratio

double secondsPerIteration(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0.0;
}

void BM_PlainReadPixels(benchmark::State& state) {
    if (window() == nullptr) return state.SkipWithError("no display");
    drawFrame();
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    g_plainSeconds = secondsPerIteration(start, state);
}

void BM_CaptureReadBack(benchmark::State& state) {
    if (window() == nullptr) return state.SkipWithError("no display");
    drawFrame();
    std::vector<unsigned char> upright;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        readScreenPixels(0, 0, kWidth, kHeight, &upright);
        benchmark::DoNotOptimize(upright.data());
        benchmark::ClobberMemory();
    }
    const double seconds = secondsPerIteration(start, state);
    if (g_plainSeconds > 0.0) state.counters["vs_plain"] = seconds / g_plainSeconds;
}

// A smallest BMP file in a temporary folder that is removed when the program ends.
std::string writeBmp() {
    static const test_support::TempFolder folder("velmora-bench");
    static const std::string path = [] {
        std::string bytes(BMP_MIN_FILE_BYTES, '\x55');
        bytes[0] = 'B';
        bytes[1] = 'M';
        return folder.write("sprite.bmp", bytes);
    }();
    return path;
}

void BM_BmpSpriteFirstCall(benchmark::State& state) {
    if (window() == nullptr) return state.SkipWithError("no display");
    const std::string path = writeBmp();
    BmpTextureMap map;
    for (auto _ : state) {
        cocos2d::Texture2D* texture = bmpTextureForPath(map, path);
        benchmark::DoNotOptimize(cocos2d::Sprite::createWithTexture(texture));
        state.PauseTiming();
        cocos2d::AutoreleasePool::getInstance()->clear();
        clearBmpTextures(map);
        state.ResumeTiming();
    }
}

void BM_BmpSpriteCachedCall(benchmark::State& state) {
    if (window() == nullptr) return state.SkipWithError("no display");
    const std::string path = writeBmp();
    BmpTextureMap map;
    bmpTextureForPath(map, path);
    int made = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cocos2d::Sprite::createWithTexture(bmpTextureForPath(map, path)));
        if (++made == 1000) {
            state.PauseTiming();
            cocos2d::AutoreleasePool::getInstance()->clear();
            made = 0;
            state.ResumeTiming();
        }
    }
    cocos2d::AutoreleasePool::getInstance()->clear();
    clearBmpTextures(map);
}

}  // namespace

BENCHMARK(BM_PlainReadPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureReadBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpSpriteFirstCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BmpSpriteCachedCall)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!writeBmp().empty()) std::remove(writeBmp().c_str());
    return 0;
}
