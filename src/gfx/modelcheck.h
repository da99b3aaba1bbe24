// Kestrune model catalogue check: compares loaded models with the catalogue of the model
// pack (names and order, named numbers and points, box counts, sizes, materials).
#pragma once
#include <string>
#include <vector>

#include "gfx/models.h"

// Number of models in the full catalogue.
int ModelCatalogueSize();
// One line per failure; empty when the models match the catalogue. Catalogue models that
// are not authored yet are only reported as missing when requireAll is set.
std::vector<std::string> CheckModelCatalogue(const std::vector<ModelData>& models, bool requireAll);
