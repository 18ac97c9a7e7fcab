// (Not yet implemented.)
