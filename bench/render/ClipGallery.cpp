// Poses every shipped animation clip on its own character, side by side and
// labelled, and writes a PNG per moment so the clips can be looked at: do they
// look like what they are named? Needs a display (run under xvfb-run):
//
//   clip_gallery [--out PREFIX] [--at SECONDS,...]   writes PREFIX-<t>.png for each moment
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/Modules.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterMesh.h"
#include "platform/anim/HumanoidRig.h"
#include "platform/core/Assets.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderModule.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/render/WorldText.h"

using namespace platform;

namespace {

// One row per figure in the gallery: BuildGallery turns each entry into a character and a label
// carrying the same text. The strings must not be null, since trigger is dereferenced to see
// whether it is empty; a figure without a trigger has to use "".
struct Pose {
    const char* label;
    const char* rig;
    const char* controller;
    const char* trigger;  // "" plays the default state
};

// One character per clip, through the controllers the game uses.
const std::vector<Pose> kPoses = {
    {"idle", "rigs/humanoid.json", "leader", ""},
    {"run", "rigs/humanoid.json", "leader", "Run"},
    {"punch", "rigs/humanoid.json", "leader", "Hit"},
    {"attack", "rigs/humanoid.json", "enemy", "Attack"},
    {"dead", "rigs/humanoid.json", "leader", "Dead"},
    {"jump", "rigs/humanoid.json", "leader", "Jump"},
    {"slide", "rigs/humanoid.json", "leader", "Slide"},
    {"dodge", "rigs/humanoid.json", "leader", "Dodge"},
    {"block", "rigs/humanoid.json", "leader", "Block"},
    {"fly", "rigs/humanoid.json", "leader", "Fly"},
    {"shoot", "rigs/humanoid.json", "soldier", "Attack"},
    {"snap", "rigs/lizard.json", "lizard", "Attack"},
};

// Four columns put the twelve poses in three rows. The 1.5 in BuildGallery is half of (kColumns -
// 1) and centres a row on x = 0, so the two have to change together.
constexpr int kColumns = 4;
constexpr float kSpacing = 3.4f;

// Sets up camera, sun and floor, then one posed character with its label per row of kPoses. It
// only builds the scene; time starts to run in main, so all clips begin at the same moment.
void BuildGallery(Scene& scene) {
    SceneObject* camera = scene.CreateObject("Camera");
    camera->SetTag("MainCamera");
    camera->transform.SetPosition({0, 10, -16});
    camera->transform.SetEuler({28, 0, 0});
    camera->AddComponent<Camera>()->fieldOfView = 56;
    SceneObject* sun = scene.CreateObject("Sun");
    sun->transform.SetEuler({50, 60, 0});
    sun->AddComponent<DirectionalLight>();
    SceneObject* floor = scene.CreateObject("Floor");
    floor->transform.SetPosition({0, -0.1f, 4});
    floor->transform.SetLocalScale({14, 0.2f, 16});
    auto* mesh = floor->AddComponent<MeshRenderer>();
    mesh->mesh = "box";
    mesh->color = {0.93f, 0.91f, 0.86f, 1};

    for (size_t i = 0; i < kPoses.size(); ++i) {
        const Pose& pose = kPoses[i];
        // Pose 5 falls in column 1 of row 1: x = (1 - 1.5) * 3.4 = -1.7 and z = 3.4. Later rows
        // stand farther from the camera.
        float x = (static_cast<float>(i % kColumns) - 1.5f) * kSpacing;
        float z = static_cast<float>(i / kColumns) * kSpacing;
        SceneObject* o = scene.CreateObject(pose.label);
        o->SetActive(false);  // configured first, so that the hooks see the fields
        o->transform.SetPosition({x, 0, z});
        o->transform.SetEuler({0, -90, 0});  // in profile: limbs swing across the picture
        o->AddComponent<HumanoidRig>()->rig = pose.rig;
        o->AddComponent<CharacterMesh>()->color = {0.15f, 0.45f, 1, 1};
        o->AddComponent<Animator>()->controller = pose.controller;
        o->SetActive(true);
        // The trigger comes after SetActive(true), once the Animator has its controller and the
        // object is live.
        if (*pose.trigger) o->GetComponent<Animator>()->SetTrigger(pose.trigger);
        SceneObject* label = scene.CreateObject(std::string(pose.label) + "Label");
        // 1.1 nearer to the camera than the character, so the text stands in front of the feet.
        label->transform.SetPosition({x, 0.3f, z - 1.1f});
        auto* text = label->AddComponent<WorldText>();
        text->text = pose.label;
        text->size = 0.35f;
        text->color = {0.1f, 0.12f, 0.2f, 1};
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string prefix = "clip_gallery";
    std::vector<double> moments = {0.15, 0.3, 0.6};
    // Arguments are read in pairs of flag and value. An unknown flag is skipped together with its
    // value, and a last flag without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--out") prefix = argv[i + 1];
        if (arg == "--at") {
            moments.clear();
            std::stringstream list(argv[i + 1]);
            // "0.2,0.5" gives two moments. atof turns text that is no number into 0.
            for (std::string t; std::getline(list, t, ',');) moments.push_back(std::atof(t.c_str()));
        }
    }
    Assets::SetRoot(std::string(THRONG_SOURCE_DIR) + "/content");
    app::RegisterEverything();

    Window window;
    WindowOptions options;
    options.width = 720;
    options.height = 960;
    options.visible = false;
    std::string why;
    Renderer renderer;
    // Init runs only once the window is open, and why carries the message of whichever of the two
    // failed.
    if (!window.Open(options, &why) || !renderer.Init(&why)) {
        std::fprintf(stderr, "clip_gallery: %s\n", why.c_str());
        return 1;
    }
    Scene scene;
    scene.MakeCurrent();
    BuildGallery(scene);
    renderer.SetOffscreen(options.width, options.height);
    for (double at : moments) {
        // RunFor takes a duration, not a point in time, so only the rest up to the moment is run:
        // the default moments advance by about 0.15, 0.15 and 0.3 seconds. The one scene is
        // carried on from picture to picture, which is why moments belong in ascending order.
        scene.RunFor(at - scene.Time());
        renderer.Render(scene, options.width, options.height);
        char file[512];
        // The name keeps two decimals, so moments need to differ by at least a hundredth to get
        // files of their own.
        std::snprintf(file, sizeof file, "%s-%.2f.png", prefix.c_str(), at);
        if (!renderer.SaveScreenshot(file, &why)) {
            std::fprintf(stderr, "clip_gallery: %s\n", why.c_str());
            return 1;
        }
        std::printf("%s\n", file);
    }
    return 0;
}
