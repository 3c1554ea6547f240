// Copies of templates: field values, reference remapping, hooks.
#include <gtest/gtest.h>

#include "platform/core/Scene.h"

using namespace platform;

namespace {

// A plain struct, not a component: its `Fields` is not virtual and is reached only as an element
// of `Holder::seats`, which puts a reference one level deeper, inside a struct inside a vector.
struct Seat {
    Ref<SceneObject> place;
    float weight = 0;
    void Fields(FieldVisitor& v) {
        v("place", place);
        v("weight", weight);
    }
};

// The gap is useful: Soldier is second in the list given to the visitor (index 1) but has the
// value 3, so a copy that mixed up index and value would not compare equal.
enum class Kind { Truck = 0, Soldier = 3 };

class Holder : public Component {
    THRONG_COMPONENT(Holder)
public:
    int count = 0;
    Kind kind = Kind::Truck;
    Ref<SceneObject> inside;
    Ref<SceneObject> outside;
    // Refers to a component rather than an object, so the copy must map it to its own Holder and
    // not to the template's.
    Ref<Holder> self;
    std::vector<Ref<SceneObject>> pieces;
    std::vector<Seat> seats;
    std::vector<float> numbers;
    void Fields(FieldVisitor& v) override {
        v("count", count);
        v("kind", kind, {Kind::Truck, Kind::Soldier});
        v("inside", inside);
        v("outside", outside);
        v("self", self);
        v("pieces", pieces);
        v("seats", seats);
        v("numbers", numbers);
    }
};

TEST(CopyTest, RemapsReferencesInsideTheTemplateAndKeepsOthers) {
    Scene scene;
    scene.MakeCurrent();
    Scene store(Scene::Kind::TemplateStore);
    // Made in the scene, outside the template's tree, so it has no counterpart in the copy and
    // references to it must stay as they are.
    SceneObject* outsider = scene.CreateObject("Outsider");

    SceneObject* root = store.CreateObject("Weapon");
    root->transform.SetLocalPosition({1, 2, 3});
    SceneObject* piece = store.CreateObject("Piece", root);
    piece->SetTag("Piece");
    SceneObject* seat = store.CreateObject("Seat", piece);
    auto* h = root->AddComponent<Holder>();
    h->count = 7;
    h->kind = Kind::Soldier;
    h->inside = piece;
    h->outside = outsider;
    h->self = h;
    // Inside and outside references share one vector, so remapping has to be decided per element:
    // 0 and 1 change, 2 does not.
    h->pieces = {piece, seat, outsider};
    h->seats = {Seat{seat, 2.5f}};
    h->numbers = {1, 2};

    SceneObject* copy = Copy(*root);
    auto* c = copy->GetComponent<Holder>();
    ASSERT_NE(c, nullptr);
    SceneObject* copyPiece = copy->Find("Piece");
    SceneObject* copySeat = copy->Find("Piece/Seat");
    // Without these stops, a failed lookup and a lost reference would both be null and the
    // comparisons below would pass.
    ASSERT_NE(copyPiece, nullptr);
    ASSERT_NE(copySeat, nullptr);
    EXPECT_EQ(c->count, 7);
    EXPECT_EQ(c->kind, Kind::Soldier);
    EXPECT_EQ(c->inside.Get(), copyPiece);
    EXPECT_EQ(c->outside.Get(), outsider);
    EXPECT_EQ(c->self.Get(), c);
    EXPECT_EQ(c->pieces[0].Get(), copyPiece);
    EXPECT_EQ(c->pieces[1].Get(), copySeat);
    EXPECT_EQ(c->pieces[2].Get(), outsider);
    ASSERT_EQ(c->seats.size(), 1u);
    EXPECT_EQ(c->seats[0].place.Get(), copySeat);
    EXPECT_FLOAT_EQ(c->seats[0].weight, 2.5f);
    EXPECT_EQ(c->numbers, (std::vector<float>{1, 2}));
    EXPECT_EQ(copyPiece->Tag(), "Piece");
    EXPECT_EQ(copy->transform.Position(), Vec3(1, 2, 3));
    // The template itself is untouched.
    EXPECT_EQ(h->inside.Get(), piece);
}

TEST(CopyTest, InactiveTemplateChildStaysInactiveAndUncreated) {
    Scene scene;
    scene.MakeCurrent();
    Scene store(Scene::Kind::TemplateStore);
    SceneObject* root = store.CreateObject("Root");
    SceneObject* hidden = store.CreateObject("Hidden", root);
    hidden->AddComponent<Holder>();
    hidden->SetActive(false);
    SceneObject* copy = Copy(*root);
    SceneObject* copyHidden = copy->Find("Hidden");
    EXPECT_FALSE(copyHidden->ActiveSelf());
    EXPECT_FALSE(copyHidden->GetComponent<Holder>()->IsCreated());
    // No `Step` runs before the next check, so creation has to happen within the activation
    // itself.
    copyHidden->SetActive(true);
    EXPECT_TRUE(copyHidden->GetComponent<Holder>()->IsCreated());
}

}  // namespace
