// Every overlay text stands out from what is right around its letters, on
// the screens the game shows, at phone sizes: at least 3:1 for large text
// and 4.5:1 for small (the usual readability thresholds). Frames are
// rendered and read back; the overlay says where each glyph is.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/Session.h"
#include "platform/core/Log.h"
#include "platform/render/Font.h"
#include "platform/render/OverlayList.h"
#include "platform/ui/UiSystem.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// One test case. `script` becomes the session's input file, and `at` is both the length of the
// simulated run and the moment of the screenshot, so events in the script have to come before `at`
// to show in the picture.
struct Screen {
    const char* name;
    int width, height;
    const char* script;  // input events, one a line
    double at;           // seconds into the game
};

// Lets gtest print a parameter by its name in test output instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const Screen& s) { return out << s.name; }

// Four bytes a pixel with the top row first, the order stb_image loads.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Relative luminance of the pixel at GL coordinates (y up).
    double Luminance(int x, int y) const {
        // Flips the row: in a 960-high image y = 0 reads row 959, the last one stored, and y = 959
        // reads row 0.
        const unsigned char* p = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
        auto linear = [](unsigned char c) {
            double v = c / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // The channels must be linear before they are weighted. The weights add up to 1, so black
        // gives 0 and white gives 1.
        return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
    }
};

// Reorders `v` and needs at least one element. An even count yields the upper of the two middle
// values: four samples give the one at index 2. A few stray pixels barely move a median, where
// they would pull an average.
double Median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The glyph's own pixels (full coverage) against the ring just round it
// (within the font's outline reach, no coverage).
double GlyphContrast(const Image& image, const Font& font, const OverlayQuad& q, int& corePixels) {
    const auto& atlas = font.Atlas();
    const int aw = font.AtlasWidth(), ah = font.AtlasHeight();
    float pxPerU = (q.max.x - q.min.x) / (q.uvMax.x - q.uvMin.x);
    float pxPerV = (q.max.y - q.min.y) / (q.uvMax.y - q.uvMin.y);
    // Converts the outline's reach from atlas texels to screen pixels. A quad 20 px wide showing
    // 40 texels has pxPerU / aw = 0.5, so each texel of outline reaches half a pixel.
    float reach = static_cast<float>(Font::kOutlinePixels) / aw * pxPerU;
    std::vector<double> core, ring;
    // The quad widened by the outline and clipped to the image. The upper bounds are exclusive,
    // hence the + 1 that keeps the pixel the edge falls in.
    int x0 = std::max(0, static_cast<int>(q.min.x - reach)), x1 = std::min(image.width, static_cast<int>(q.max.x + reach) + 1);
    int y0 = std::max(0, static_cast<int>(q.min.y - reach)), y1 = std::min(image.height, static_cast<int>(q.max.y + reach) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            float u = q.uvMin.x + (x + 0.5f - q.min.x) / pxPerU;
            // v grows down the atlas while y grows up the screen, so it is measured from the
            // quad's top: y near q.max.y gives uvMin.y.
            float v = q.uvMin.y + (q.max.y - (y + 0.5f)) / pxPerV;
            int tx = static_cast<int>(u * aw), ty = static_cast<int>(v * ah);
            if (tx < 0 || ty < 0 || tx >= aw || ty >= ah) continue;
            // The atlas holds two bytes a texel: the glyph's coverage, then the coverage of its
            // grown outline shape.
            unsigned char coverage = atlas[(static_cast<size_t>(ty) * aw + tx) * 2];
            unsigned char grown = atlas[(static_cast<size_t>(ty) * aw + tx) * 2 + 1];
            // Texels with coverage from 1 to 229 go to neither list, because those edge pixels
            // blend letter and surroundings and would blur both medians.
            if (coverage >= 230) core.push_back(image.Luminance(x, y));
            else if (coverage == 0 && grown >= 128) ring.push_back(image.Luminance(x, y));
        }
    }
    corePixels = static_cast<int>(core.size());
    // A real ratio is at least 1, so -1 can't be mistaken for one; the caller skips such glyphs.
    if (core.size() < 4 || ring.size() < 4) return -1;
    double a = Median(core), b = Median(ring);
    // The lighter side goes on top, so dark on light scores the same as light on dark. White on
    // black gives 1.05 / 0.05 = 21, equal luminances give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Text under a later panel or dimming layer is out of view on purpose.
bool Covered(const OverlayList& overlay, size_t index) {
    const OverlayQuad& g = overlay.quads[index];
    // Only quads later in the list count, as those are painted over this one.
    for (size_t j = index + 1; j < overlay.quads.size(); ++j) {
        const OverlayQuad& q = overlay.quads[j];
        bool layer = q.fill == OverlayQuad::Fill::Solid || q.fill == OverlayQuad::Fill::Picture;
        // Strict comparisons: quads that merely share an edge don't overlap, while any partial
        // overlap does.
        bool overlaps = q.min.x < g.max.x && q.max.x > g.min.x && q.min.y < g.max.y && q.max.y > g.min.y;
        // A layer fainter than 0.3 leaves the glyph in view, so it still has to pass.
        if (layer && overlaps && q.color.a >= 0.3f) return true;
    }
    return false;
}

class ContrastTest : public ::testing::TestWithParam<Screen> {};

TEST_P(ContrastTest, EveryTextReadsAgainstWhatIsAroundIt) {
    const Screen& screen = GetParam();
    // The process id and screen name keep test processes running side by side out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("throng-contrast-" + std::to_string(::getpid()) + "-" + screen.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the session reads it.
    std::ofstream(dir / "input.txt") << screen.script;

    app::Options options;
    options.command = app::Options::Command::Sim;
    options.content = THRONG_SOURCE_DIR "/content";
    options.prefs = (dir / "prefs.json").string();
    options.input = (dir / "input.txt").string();
    options.width = screen.width;
    options.height = screen.height;
    options.maxSeconds = screen.at;
    options.screenshots.push_back({screen.at, (dir / "shot.png").string()});
    options.logToTerminal = false;
    app::Session session(options);
    std::vector<std::string> errors;
    ASSERT_TRUE(session.Start(errors)) << (errors.empty() ? "" : errors.front());
    ASSERT_EQ(session.RunHeadless(), 0) << "the frame could not be rendered";

    Image image;
    int channels = 0;
    // The final 4 asks for RGBA whatever the PNG stores; `channels` only receives the file's own
    // count.
    unsigned char* pixels = stbi_load((dir / "shot.png").string().c_str(), &image.width, &image.height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 4);
    stbi_image_free(pixels);
    ASSERT_EQ(image.width, screen.width);

    OverlayList overlay;
    // Built at the screenshot's size from the scene as the run left it, so quad coordinates are
    // pixel coordinates in `image`.
    session.GetScene().GetSystem<UiSystem>().BuildOverlay(
        Vec2(static_cast<float>(screen.width), static_cast<float>(screen.height)), overlay);
    const Font* font = Font::Default();
    ASSERT_NE(font, nullptr);

    // A text line is a run of glyph quads; each letter has to read.
    int glyphs = 0;
    // No step in the loop header: a non-glyph quad advances `start` by one, a text run jumps it to
    // `end`.
    for (size_t start = 0; start < overlay.quads.size();) {
        if (overlay.quads[start].fill != OverlayQuad::Fill::Glyph) {
            ++start;
            continue;
        }
        size_t end = start;
        float tallest = 0;
        while (end < overlay.quads.size() && overlay.quads[end].fill == OverlayQuad::Fill::Glyph) {
            tallest = std::max(tallest, overlay.quads[end].max.y - overlay.quads[end].min.y);
            ++end;
        }
        // Capitals of about 14 px and up count as large text.
        const double needed = tallest >= 14 ? 3.0 : 4.5;
        for (size_t i = start; i < end; ++i) {
            if (Covered(overlay, i)) continue;
            int core = 0;
            double contrast = GlyphContrast(image, *font, overlay.quads[i], core);
            if (contrast < 0) continue;  // a dot or comma too small to judge
            ++glyphs;
            EXPECT_GE(contrast, needed) << "glyph " << i - start << " of the text line at (" << overlay.quads[start].min.x
                                        << ", " << overlay.quads[start].min.y << ") on " << screen.name;
        }
        start = end;
    }
    // Without this, a screen whose text was missing, covered or too small to measure would pass
    // with nothing checked.
    EXPECT_GT(glyphs, 10) << "the screen shows text";
    fs::remove_all(dir);
}

const char* kRun = "0.50 button TapToPlay\n";
// The pause tap comes at 2.00 and its screen is shot at 2.5, half a second later.
const char* kPause = "0.50 button TapToPlay\n2.00 button PauseButton\n";
const char* kSettings = "0.50 button SettingsButton\n";

// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Screens, ContrastTest,
                         ::testing::Values(Screen{"menu_540x960", 540, 960, "", 1.0},
                                           Screen{"menu_1080x1920", 1080, 1920, "", 1.0},
                                           Screen{"run_540x960", 540, 960, kRun, 3.0},
                                           Screen{"run_1080x1920", 1080, 1920, kRun, 3.0},
                                           Screen{"pause_540x960", 540, 960, kPause, 2.5},
                                           Screen{"settings_1080x1920", 1080, 1920, kSettings, 1.0}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
