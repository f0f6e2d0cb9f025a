#include "scene/Scene.h"

namespace trelm
{

Scene::~Scene()
{
    // Views stop seeing the scene before anything else of it goes.
    masterReference.clear();
}

void Scene::createObjects (SceneEditor&) {}

void Scene::layoutObjects (SceneEditor&) {}

void Scene::paintOverChildren (SceneEditor&, juce::Graphics&) {}

}  // namespace trelm
