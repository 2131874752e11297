<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="tiles" tilewidth="32" tileheight="32" spacing="1" margin="2" tilecount="12" columns="4">
 <image source="tiles.png" width="135" height="102"/>
 <tile id="2">
  <properties>
   <property name="liquid" type="bool" value="true"/>
  </properties>
 </tile>
 <tile id="4" type="Wall">
  <properties>
   <property name="height" type="int" value="2"/>
   <property name="wall" type="bool" value="true"/>
  </properties>
 </tile>
 <tile id="8">
  <properties>
   <property name="burns" type="float" value="2.5"/>
  </properties>
  <animation>
   <frame tileid="8" duration="100"/>
   <frame tileid="9" duration="150"/>
   <frame tileid="10" duration="250"/>
  </animation>
 </tile>
 <tile id="11">
  <properties>
   <property name="wall" type="bool" value="true"/>
  </properties>
 </tile>
</tileset>
