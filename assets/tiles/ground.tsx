<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="ground" tilewidth="132" tileheight="165" tilecount="7" columns="4">
 <tileoffset x="0" y="33"/>
 <image source="ground.png" width="528" height="330"/>
 <tile id="0">
  <properties>
   <property name="name" value="grass"/>
  </properties>
 </tile>
 <tile id="1">
  <properties>
   <property name="name" value="flowers"/>
  </properties>
 </tile>
 <tile id="2">
  <properties>
   <property name="name" value="dirt"/>
  </properties>
 </tile>
 <tile id="3">
  <properties>
   <property name="name" value="path"/>
  </properties>
 </tile>
 <tile id="4">
  <properties>
   <property name="name" value="mud"/>
   <property name="cost" type="float" value="4"/>
  </properties>
 </tile>
 <tile id="5">
  <properties>
   <property name="name" value="water"/>
   <property name="wall" type="bool" value="true"/>
  </properties>
 </tile>
 <tile id="6">
  <properties>
   <property name="name" value="wall"/>
   <property name="wall" type="bool" value="true"/>
  </properties>
 </tile>
</tileset>
