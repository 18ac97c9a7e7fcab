// Allocating formatter. (Not yet implemented.)
