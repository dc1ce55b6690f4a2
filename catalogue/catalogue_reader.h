// Catalogue reader: turns the text of one catalogue asset (a JSON array of
// objects) into records, matching object members to record fields by name.
//
// Bad input is mended, never thrown: text that is not a JSON array logs an
// error naming the table and gives no rows; an element that is not an object
// is logged and skipped; a member of the wrong JSON type is logged and its
// field keeps its zero value. Missing members keep zero values quietly, and
// members a record does not know are ignored.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/camera_db.h"
#include "catalogue/category_db.h"
#include "catalogue/expression_db.h"
#include "catalogue/eyeball_db.h"
#include "catalogue/item_db.h"
#include "catalogue/palette_db.h"
#include "catalogue/string_set_db.h"

// Answers the rows of `text`, or nullopt when it is not a JSON array (logged
// with `table`, the resource path, in the message). Defined for the seven
// catalogue record types.
template <typename Record>
std::optional<std::vector<Record>> ReadCatalogueTable(std::string_view table, std::string_view text);

extern template std::optional<std::vector<ItemDB>> ReadCatalogueTable<ItemDB>(std::string_view,
                                                                              std::string_view);
extern template std::optional<std::vector<ExpressionDB>> ReadCatalogueTable<ExpressionDB>(std::string_view,
                                                                                          std::string_view);
extern template std::optional<std::vector<EyeballDB>> ReadCatalogueTable<EyeballDB>(std::string_view,
                                                                                    std::string_view);
extern template std::optional<std::vector<StringSetDB>> ReadCatalogueTable<StringSetDB>(std::string_view,
                                                                                        std::string_view);
extern template std::optional<std::vector<CategoryDB>> ReadCatalogueTable<CategoryDB>(std::string_view,
                                                                                      std::string_view);
extern template std::optional<std::vector<PaletteDB>> ReadCatalogueTable<PaletteDB>(std::string_view,
                                                                                    std::string_view);
extern template std::optional<std::vector<CameraDB>> ReadCatalogueTable<CameraDB>(std::string_view,
                                                                                  std::string_view);
