#pragma once

#include "kovra_api/Export.h"
#include "kovra_api/Object.h"

// The library's own classes of the base namespace, each with its direct base. A class must follow
// its base. Each is registered under the base namespace URI, ':' and its name, with the XML type
// "<name>Type", so that documents and AddElement can create it.
#define KOVRA60_LIBRARY_CLASSES(X)            \
  X(IdObject, kovra_api::Object)              \
  X(DescriptionObject, IdObject)              \
  X(AttribOwner, DescriptionObject)           \
  X(Entity3D, AttribOwner)                    \
  X(Managed, Entity3D)                        \
  X(GDE, Managed)                             \
  X(Feature, GDE)                             \
  X(Attribute, kovra_api::Object)             \
  X(EntityRef, kovra_api::Object)             \
  X(InternalRep, AttribOwner)                 \
  X(DocumentBase, kovra_api::Object)          \
  X(Property, AttribOwner)                    \
  X(Product, Managed)                         \
  X(ProductRevision, Managed)                 \
  X(Structure, Managed)                       \
  X(StructureRevision, Managed)               \
  X(StructureRevisionView, AttribOwner)       \
  X(StructureView, AttribOwner)               \
  X(ProductStructureView, AttribOwner)        \
  X(Instance, AttribOwner)                    \
  X(SubsetInstance, Instance)                 \
  X(GeneralRelation, Managed)                 \
  X(Connection, Managed)                      \
  X(ConnectionRevision, Managed)              \
  X(ConnectionRevisionView, AttribOwner)      \
  X(ModelElement, AttribOwner)                \
  X(View, AttribOwner)                        \
  X(Owner, AttribOwner)                       \
  X(ResourcePool, AttribOwner)                \
  X(DiagramRule, AttribOwner)                 \
  X(ExternalFile, AttribOwner)                \
  X(CheckerParameter, AttribOwner)            \
  X(Curve, AttribOwner)                       \
  X(UserList, AttribOwner)                    \
  X(UserData, AttribOwner)                    \
  X(UserEnum, AttribOwner)                    \
  X(StringField, AttribOwner)                 \
  X(MultipleLanguageText, kovra_api::Object)  \
  X(Text, kovra_api::Object)                  \
  X(Representation, AttribOwner)              \
  X(ValueWithUnit, AttribOwner)               \
  X(RangeWithUnit, AttribOwner)               \
  X(Unit, DescriptionObject)                  \
  X(ContinuousJoinDesignFeature, Feature)     \
  X(DatumDesignFeature, Feature)              \
  X(DiscreteJoinDesignFeature, Feature)       \
  X(SurfaceAddDesignFeature, Feature)         \
  X(StructureUsage, AttribOwner)              \
  X(ProductRevisionView, AttribOwner)         \
  X(CrosshatchPatternDefinition, AttribOwner) \
  X(CollaborativeDesign, AttribOwner)

namespace kovra60 {

#define KOVRA60_DECLARE_LIBRARY_CLASS(Name, Base) \
  class KOVRA_API Name : public Base {            \
   public:                                        \
    Name();                                       \
    ~Name() override;                             \
  };
KOVRA60_LIBRARY_CLASSES(KOVRA60_DECLARE_LIBRARY_CLASS)
#undef KOVRA60_DECLARE_LIBRARY_CLASS

}  // namespace kovra60
