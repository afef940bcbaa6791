#include "game/board/gift_box.h"

#include "game/board/parking.h"

namespace game {

void GiftBox::SetUpBox(int index, ParkingSpace* space) {
  CarIndex = index;
  parkingSpace = space;
}

void GiftBox::StartAutoOpen() {
  autoOpenRequested = true;
}

}  // namespace game
